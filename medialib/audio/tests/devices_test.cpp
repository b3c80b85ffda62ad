// Recording and playback through real ALSA calls on file-backed PCMs. Under ctest every test runs
// in its own process, so each one brings its own ALSA configuration and engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "alsa_test_config.h"
#include "audio/record_ring.h"
#include "audio/wave_device.h"
#include "korrin32.h"

namespace {

using korrin::audio::testing::AlsaFileDevices;

// Samples that tell every position of a few seconds apart.
std::vector<std::uint8_t> rampOf(std::size_t count) {
  std::vector<std::uint8_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    // 251 does not divide the buffer lengths used here, so buffers start at different values:
    // position 11025 holds 232, not 0. A swapped or shifted buffer is therefore noticed.
    samples[i] = static_cast<std::uint8_t>(i % 251);
  }
  return samples;
}

// Tries the condition at least once and repeats it without sleeping until it holds or 20 seconds
// have passed. The condition may have side effects, such as taking a packet, and its last run is
// the one that succeeded.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
  }
  return true;
}

class AudioDevices : public ::testing::Test {
protected:
  // The member is built before this body runs, so the ALSA configuration exists when the engine
  // starts. On the way out StopServer runs in the destructor's body, before the devices are
  // removed.
  AudioDevices() : devices_(rampOf(std::size_t{11025} * 4)) { StartServer(); }
  ~AudioDevices() override { StopServer(); }

  AlsaFileDevices devices_;
};

TEST(RecordRing, TenSecondsWithoutReadingLeaveTwoWaitingAndTheLatestSecondsInThem) {
  korrin::audio::RecordRing ring;
  for (std::uint8_t second = 1; second <= 10; ++second) {
    ring.store(5, std::vector<std::uint8_t>(11025, second));
  }
  EXPECT_EQ(ring.waiting(), 2);
  std::vector<std::uint8_t> levels;
  const auto firstSample = [&levels](std::span<const std::uint8_t> slot) {
    levels.push_back(slot[korrin::audio::kSlotSamplesOffset]);
    return 11025;
  };
  // take() passes on what the callback returns. With nothing waiting it answers 0 without calling
  // it, which is why `levels` ends with exactly two entries.
  EXPECT_EQ(ring.take(firstSample), 11025);
  EXPECT_EQ(ring.take(firstSample), 11025);
  EXPECT_EQ(ring.take(firstSample), 0);
  EXPECT_EQ(levels, (std::vector<std::uint8_t>{9, 10}));
}

TEST_F(AudioDevices, WaveInputRecordsTheDevicesSamplesIntoEachQueuedBuffer) {
  using korrin::audio::WaveBuffer;
  using korrin::audio::WaveDevice;
  // The mutex and the vector are declared before the device, so they outlive its thread, which
  // calls the callback below.
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> recorded;
  std::unique_ptr<WaveDevice> input;
  ASSERT_EQ(WaveDevice::open(
                WaveDevice::Direction::Input, -1, false,
                [&](WaveDevice&, std::unique_ptr<WaveBuffer> buffer) {
                  const std::lock_guard lock(mutex);
                  recorded.emplace_back(buffer->data.get(),
                                        buffer->data.get() + buffer->bytesRecorded);
                },
                input),
            0);
  for (const std::size_t length : {std::size_t{11025}, std::size_t{3675}}) {
    auto buffer = WaveBuffer::allocate(length);
    ASSERT_TRUE(buffer);
    // Queued before start(), so both buffers are in place when recording begins and the second
    // continues where the first ends.
    input->queue(std::move(buffer));
  }
  input->start();
  ASSERT_TRUE(eventually([&] {
    const std::lock_guard lock(mutex);
    return recorded.size() == 2;
  }));
  // Destroying the device joins its thread, so `recorded` can be read without the lock from here
  // on. A buffer still queued would be handed back now and change the count checked below.
  input.reset();
  const auto expected = rampOf(11025 + 3675);
  ASSERT_EQ(recorded.size(), 2U);
  EXPECT_EQ(recorded[0], std::vector<std::uint8_t>(expected.begin(), expected.begin() + 11025));
  EXPECT_EQ(recorded[1], std::vector<std::uint8_t>(expected.begin() + 11025, expected.end()));
}

TEST_F(AudioDevices, NothingRecordedMeansNoPacketAndNeutralStats) {
  std::vector<std::uint8_t> packet(4 + 11025, 0xEE);
  EXPECT_EQ(GetAudioIn(packet.data()), 0);
  EXPECT_TRUE(std::all_of(packet.begin(), packet.end(), [](auto b) { return b == 0xEE; }));
  std::array<std::int32_t, 3> stats{};
  EXPECT_EQ(GetAudioStats(&stats[0], &stats[1], &stats[2]), 0);
  // These are the starting values of a maximum and a minimum search: any sample from 0 to 255 lies
  // above -256 and below 256. The call still answers 0, so a caller recognises the empty case by
  // the values.
  EXPECT_EQ(stats, (std::array<std::int32_t, 3>{-256, 256, 0}));
  EXPECT_EQ(StatusAudioIn(), 0);
}

TEST_F(AudioDevices, SettingsAreValidatedAndReported) {
  // Type 4 is a gap between the speech types 0 to 3 and the raw types 5 to 8. 0x10004 is refused
  // like 4 and 0x10005 is taken like 5, so the bits above the low 16 do not count.
  for (const int type : {4, 9, -1, 0x10004}) {
    EXPECT_EQ(SetAudioType(type), -1) << type;
  }
  for (const int type : {0, 1, 2, 3, 5, 6, 7, 8, 0x10005}) {
    EXPECT_EQ(SetAudioType(type), 0) << type;
  }
  EXPECT_EQ(SetAudioThreshold(101), -1);
  EXPECT_EQ(SetAudioThreshold(100), 0);
  EXPECT_EQ(GetCurrWaveInDev(), -1);
  // Setting a device number does not check that the device exists; that comes out only when
  // InitAudioIn opens it.
  EXPECT_EQ(SetCurrWaveInDev(3), 0);
  EXPECT_EQ(GetCurrWaveInDev(), 3);
  EXPECT_EQ(SetCurrWaveOutDev(2), 0);
  EXPECT_EQ(GetCurrWaveOutDev(), 2);
  EXPECT_EQ(InitAudioIn(0, 0), 2) << "no PCM with that number";
  // Stopping the engine does not undo this number, so a later test in the same process would
  // otherwise try to record from input 3.
  EXPECT_EQ(SetCurrWaveInDev(-1), 0);
}

TEST_F(AudioDevices, GsmCodingWritesWholeFrames) {
  std::vector<std::uint8_t> samples(8000, 128);
  std::vector<std::uint8_t> frames(1650 + 33);
  // 8000 samples are 50 frames of 160, and 50 x 33 is 1650 bytes. A started frame counts as a
  // whole one, so 161 samples need two frames, or 66 bytes.
  EXPECT_EQ(PMCompressAudioGSM(samples.data(), 8000, frames.data()), 1650);
  EXPECT_EQ(PMCompressAudioGSM(samples.data(), 161, frames.data()), 66);
  EXPECT_EQ(PMCompressAudioGSM(samples.data(), 0, frames.data()), 0);
  EXPECT_EQ(PMCompressAudioGSM(samples.data(), 0x10000, frames.data()), 0) << "low 16 bits";
}

// `length` is the answer of GetAudioIn for the type. It counts the 4-byte header for speech types
// but only the payload for raw types: type 0 gives 1650 + 4 = 1654, type 6 gives 8000.
struct PacketCase {
  std::int32_t type;
  std::int32_t length;
};

TEST_F(AudioDevices, RecordingDeliversPacketsOfEveryType) {
  ASSERT_EQ(InitAudioIn(0, 1), 0) << "query only";
  EXPECT_EQ(StatusAudioIn(), 0) << "a query records nothing";
  ASSERT_EQ(SetAudioType(5), 0);
  ASSERT_EQ(InitAudioIn(0, 0), 0);
  EXPECT_EQ(InitAudioIn(0, 0), 4) << "already open";

  // Nothing paces a file-backed PCM, so the ring overruns all the time and what a slot holds
  // is not known here; what the device records is checked on the device itself.
  std::vector<std::uint8_t> packet(4 + 11025 + 1);
  ASSERT_TRUE(eventually([] { return StatusAudioIn() > 0; }));
  // An overrun can empty the ring for a moment, when the stats are those of nothing waiting.
  std::array<std::int32_t, 3> stats{-1, -1, -1};
  ASSERT_TRUE(eventually([&stats] {
    // The answer is 0 in the empty case too, so -256 is what tells that nothing was waiting.
    return GetAudioStats(&stats[0], &stats[1], &stats[2]) == 0 && stats[0] != -256;
  }));
  EXPECT_LE(stats[1], stats[0]);
  EXPECT_GE(stats[1], 0);
  EXPECT_LE(stats[0], 255);

  const std::array<PacketCase, 8> cases{
      {{0, 1654}, {1, 1159}, {2, 829}, {3, 730}, {5, 11025}, {6, 8000}, {7, 5512}, {8, 4000}}};
  for (const auto& [type, length] : cases) {
    ASSERT_EQ(SetAudioType(type), 0);
    // Structured bindings are captured by name only from Clang 16 on, so clang-tidy needs copies.
    const auto typedPacket = [&, wantedLength = length, wantedType = type] {
      // The fill is renewed on every try, because a try that did not match may have left another
      // packet's samples where the guard byte is looked up.
      std::fill(packet.begin(), packet.end(), std::uint8_t{0xEE});
      return GetAudioIn(packet.data()) == wantedLength && packet[0] == wantedType;
    };
    ASSERT_TRUE(eventually(typedPacket)) << "type " << type;
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin(), packet.begin() + 4),
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(type), 0, 0, 0}));
    // Type 0 has 1654 - 4 = 1650 payload bytes, so its guard sits at index 1654; for type 6 it
    // sits at 8004.
    const std::int32_t payload = type <= 3 ? length - 4 : length;
    EXPECT_EQ(packet[static_cast<std::size_t>(payload) + 4], 0xEE) << "wrote past the payload";
  }
  EXPECT_EQ(CloseAudioIn(), 0);
  EXPECT_EQ(CloseAudioIn(), 5) << "closed already";
  EXPECT_EQ(ResetAudioIn(), 5);
}

// Packets the way a sender makes them, from one second of a 20 Hz tone.
std::vector<std::uint8_t> packetOf(std::uint8_t type, const std::vector<std::uint8_t>& second) {
  // The packet has the size of the longest type, and shorter payloads leave zeros behind them.
  std::vector<std::uint8_t> packet(4 + 11025, 0);
  packet[0] = type;
  const std::array<std::int32_t, 4> counts{11025, 8000, 5512, 4000};
  // The index is type - 5, so only types 5 to 8 may be passed.
  const std::int32_t count = counts[static_cast<std::size_t>(type - 5)];
  // PMAudioDownSample refuses equal counts with -1, so full-rate sound is copied.
  if (count == 11025) {
    std::copy(second.begin(), second.end(), packet.begin() + 4);
  } else {
    PMAudioDownSample(second.data(), packet.data() + 4, 11025, count);
  }
  return packet;
}

TEST_F(AudioDevices, PlaybackStretchesEveryRawTypeBackToOneSecond) {
  std::vector<std::uint8_t> second(11025);
  for (std::size_t i = 0; i < second.size(); ++i) {
    second[i] = static_cast<std::uint8_t>(
        128.0 + 100.0 * std::sin(2.0 * 3.14159265 * 20.0 * static_cast<double>(i) / 11025.0));
  }
  ASSERT_EQ(InitAudioOut(0), 0);
  // The playing flag is already set by opening the output, although no buffer is queued yet.
  EXPECT_EQ(StatusAudioOut(), 1);
  EXPECT_EQ(AudioOutBuffers(), 0);
  for (const int type : {5, 6, 7, 8}) {
    // The packet is a temporary that is gone after this statement, so PlayAudioOut has to take the
    // sound out of it before it returns.
    ASSERT_EQ(PlayAudioOut(packetOf(static_cast<std::uint8_t>(type), second).data()), 0) << type;
  }
  ASSERT_TRUE(eventually([] { return AudioOutBuffers() == 0 && StatusAudioOut() == 0; }));
  ASSERT_EQ(CloseAudioOut(), 0);

  const std::vector<std::uint8_t> played = devices_.played();
  // Each type fills one second of 11025 samples, whatever its payload was, so the seconds follow
  // each other at multiples of 11025.
  ASSERT_EQ(played.size(), 4U * 11025U);
  EXPECT_TRUE(std::equal(second.begin(), second.end(), played.begin())) << "type 5 is unchanged";
  // Index 1 to 3 stands for types 6 to 8. They lost samples on the way, so they are compared
  // within a bound.
  for (std::size_t type = 1; type < 4; ++type) {
    int largest = 0;
    for (std::size_t i = 0; i < 11025; ++i) {
      largest = std::max(largest, std::abs(played[type * 11025 + i] - second[i]));
    }
    EXPECT_LE(largest, 6) << "type " << type + 5;
  }
}

TEST_F(AudioDevices, PlaybackDecodesSpeechAndRefusesUnknownTypes) {
  // 1650 bytes is the longest speech payload, the 50 frames of type 0.
  std::vector<std::uint8_t> packet(4 + 1650, 0);
  std::vector<std::uint8_t> silence(8000, 128);
  EXPECT_EQ(PlayAudioOut(packet.data()), 5) << "output not open";
  ASSERT_EQ(InitAudioOut(0), 0);
  EXPECT_EQ(InitAudioOut(0), 4);
  for (const int invalid : {4, 9, 255}) {
    packet[0] = static_cast<std::uint8_t>(invalid);
    EXPECT_EQ(PlayAudioOut(packet.data()), -1);
  }
  packet[0] = 3;
  // Type 3 carries 3520 samples in 22 frames and plays as 3675 samples, a third of a second. Type
  // 0 below carries 8000 and plays as 11025, which gives the total checked at the end.
  PMCompressAudioGSM(silence.data(), 3520, packet.data() + 4);
  ASSERT_EQ(PlayAudioOut(packet.data()), 0);
  packet[0] = 0;
  PMCompressAudioGSM(silence.data(), 8000, packet.data() + 4);
  ASSERT_EQ(PlayAudioOut(packet.data()), 0);
  ASSERT_TRUE(eventually([] { return AudioOutBuffers() == 0; }));
  EXPECT_EQ(StopAudioOut(), 0);
  EXPECT_EQ(CloseAudioOut(), 0);
  const std::vector<std::uint8_t> played = devices_.played();
  ASSERT_EQ(played.size(), 3675U + 11025U);
  // The check starts behind the type 3 packet. Speech coding is lossy, so silence may come back up
  // to 2 away from 128.
  EXPECT_TRUE(std::all_of(played.begin() + 3675, played.end(), [](auto s) {
    return std::abs(s - 128) <= 2;
  })) << "speech silence plays as silence";
}

TEST_F(AudioDevices, ClosingTheInputKeepsWhatIsWaitingAndRecordsNoMore) {
  ASSERT_EQ(SetAudioType(8), 0);
  ASSERT_EQ(InitAudioIn(0, 0), 0);
  ASSERT_TRUE(eventually([] { return StatusAudioIn() > 0; }));
  ASSERT_EQ(XCloseAudioIn(), 0);
  // Recording has ended, so this count can no longer grow, and the loop can take exactly that many
  // packets.
  const std::int32_t waiting = StatusAudioIn();
  std::vector<std::uint8_t> packet(4 + 11025);
  for (std::int32_t i = 0; i < waiting; ++i) {
    // Type 8 is raw, so the answer is its 4000 samples without the header.
    EXPECT_EQ(GetAudioIn(packet.data()), 4000);
  }
  EXPECT_EQ(GetAudioIn(packet.data()), 0);
  EXPECT_EQ(StatusAudioIn(), 0);
  EXPECT_EQ(InitAudioIn(0, 0), 0) << "a closed input opens again";
  EXPECT_EQ(CloseAudioIn(), 0);
}

TEST_F(AudioDevices, StopAudioOutReturnsEveryQueuedBufferAtOnce) {
  std::vector<std::uint8_t> packet(4 + 11025, 128);
  packet[0] = 5;
  ASSERT_EQ(InitAudioOut(0), 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(PlayAudioOut(packet.data()), 0);
  }
  EXPECT_EQ(StopAudioOut(), 0);
  // No waiting is needed here: StopAudioOut returns only after the buffers are back.
  EXPECT_EQ(AudioOutBuffers(), 0);
  EXPECT_EQ(StatusAudioOut(), 0);
  EXPECT_EQ(PlayAudioOut(packet.data()), 0) << "a stopped output still plays";
  ASSERT_TRUE(eventually([] { return AudioOutBuffers() == 0; }));
  EXPECT_EQ(CloseAudioOut(), 0);
  // Stopping leaves the output open for more sound, while closing makes further stops answer 5.
  EXPECT_EQ(StopAudioOut(), 5);
}

// The flag is InitAudioOut's: cleared when the queue first drains, not set again by more sound.
TEST_F(AudioDevices, PlayingFlagIsClearedWhenTheQueueDrains) {
  std::vector<std::uint8_t> packet(4 + 11025, 128);
  packet[0] = 5;
  ASSERT_EQ(InitAudioOut(0), 0);
  // Checked before anything is queued: a file-backed device may drain a packet at once.
  EXPECT_EQ(StatusAudioOut(), 1);
  ASSERT_EQ(PlayAudioOut(packet.data()), 0);
  ASSERT_TRUE(eventually([] { return AudioOutBuffers() == 0 && StatusAudioOut() == 0; }));
  ASSERT_EQ(PlayAudioOut(packet.data()), 0);
  // Still 0 right after another packet was queued, so the flag says nothing about later sound;
  // AudioOutBuffers counts what is still queued.
  EXPECT_EQ(StatusAudioOut(), 0);
  EXPECT_EQ(StopAudioOut(), 0);
  EXPECT_EQ(CloseAudioOut(), 0);
}

TEST_F(AudioDevices, StopServerClosesWhatIsStillOpen) {
  std::vector<std::uint8_t> packet(4 + 11025, 128);
  packet[0] = 5;
  ASSERT_EQ(InitAudioIn(0, 0), 0);
  ASSERT_EQ(InitAudioOut(0), 0);
  ASSERT_EQ(PlayAudioOut(packet.data()), 0);
  ASSERT_TRUE(eventually([] { return StatusAudioIn() > 0; }));
  // Input and output are both open here, with sound queued. The fixture's destructor calls
  // StopServer once more, so a second call must do no harm.
  EXPECT_EQ(StopServer(), 0);
  EXPECT_EQ(StatusAudioIn(), KORRIN32_ERR_NOT_STARTED);
}

TEST(AudioEngine, ExportsAnswerNotStartedOutsideTheEngine) {
  std::vector<std::uint8_t> packet(4 + 11025, 5);
  std::int32_t value = 0;
  const auto everyExport = [&] {
    // The arguments would be acceptable to a running engine, so the answer comes from the engine's
    // state. Braces evaluate the calls from left to right.
    return std::vector<std::int32_t>{InitAudioIn(0, 0),
                                     GetAudioIn(packet.data()),
                                     StatusAudioIn(),
                                     GetAudioStats(&value, &value, &value),
                                     ResetAudioIn(),
                                     XCloseAudioIn(),
                                     CloseAudioIn(),
                                     SetAudioType(1),
                                     InitAudioOut(0),
                                     PlayAudioOut(packet.data()),
                                     StatusAudioOut(),
                                     AudioOutBuffers(),
                                     StopAudioOut(),
                                     CloseAudioOut(),
                                     PMCompressAudioGSM(packet.data(), 160, packet.data())};
  };
  // The count has to match the number of calls listed above, so a new export changes both places.
  const std::vector<std::int32_t> notStarted(15, KORRIN32_ERR_NOT_STARTED);
  EXPECT_EQ(everyExport(), notStarted) << "before StartServer";
  StartServer();
  StopServer();
  EXPECT_EQ(everyExport(), notStarted) << "after StopServer";
}

// The device numbers and the threshold are the library's own values, not the engine's.
TEST(AudioEngine, DeviceNumbersAndThresholdNeedNoEngine) {
  // -1 is the value at process start, so this holds only while no earlier test in the same process
  // has set a device.
  EXPECT_EQ(GetCurrWaveInDev(), -1);
  EXPECT_EQ(GetCurrWaveOutDev(), -1);
  EXPECT_EQ(SetCurrWaveInDev(2), 0);
  EXPECT_EQ(SetCurrWaveOutDev(3), 0);
  EXPECT_EQ(SetAudioThreshold(101), -1);
  EXPECT_EQ(SetAudioThreshold(50), 0);
  StartServer();
  EXPECT_EQ(GetCurrWaveInDev(), 2) << "kept by StartServer";
  StopServer();
  EXPECT_EQ(GetCurrWaveInDev(), 2) << "kept by StopServer";
  EXPECT_EQ(GetCurrWaveOutDev(), 3);
}

TEST(AudioEngine, NoSoundDeviceAnswersMinusOneHundred) {
  // The configuration has to exist before the first ALSA call and stay until StopServer, hence the
  // order here.
  const AlsaFileDevices devices({}, false);
  StartServer();
  // Without any sound device even number 5 gives this code. Where a default PCM exists, a number
  // without a PCM gives 2 instead.
  for (const std::int32_t device : {-1, 0, 5}) {
    SetCurrWaveInDev(device);
    EXPECT_EQ(InitAudioIn(0, 1), KORRIN32_ERR_NO_SOUND_DEVICE) << device;
    EXPECT_EQ(InitAudioIn(0, 0), KORRIN32_ERR_NO_SOUND_DEVICE) << device;
  }
  EXPECT_EQ(InitAudioOut(0), KORRIN32_ERR_NO_SOUND_DEVICE);
  StopServer();
}

} // namespace

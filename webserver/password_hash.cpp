/*
 * Makes and checks the text entries that stand in for account passwords. Both directions meet in
 * derive, which runs scrypt with the cost, salt and output length of a ScryptHash: hashPassword
 * fills one with fresh random salt and writes it out as text, while passwordMatches gets one from
 * parse and compares the result. Bounds on the cost are enforced in parse, before any memory is
 * spent on an entry. Failures surface as an empty array or false, never as an exception of this
 * code's own.
 */
#include "webserver/password_hash.h"

#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <optional>

namespace vantelo {

namespace {

constexpr QByteArrayView kPrefix = "$scrypt$";
constexpr quint64 kDefaultBlockSize = 8;
constexpr quint64 kDefaultParallelism = 1;
constexpr qsizetype kSaltBytes = 16;
constexpr qsizetype kHashBytes = 32;
constexpr int kFewestLogRounds = 10;
constexpr int kMostLogRounds = 20;
constexpr quint64 kLargestBlockSize = 32;
constexpr quint64 kMostParallelism = 16;
/// scrypt needs 128 * r * N bytes, and a little more for its own bookkeeping.
constexpr quint64 kMemoryBeyondBlocks = quint64{1} << 20;

// Encoding and decoding share these options, so that what hashPassword writes is what parse reads.
constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

struct ScryptHash {
  int logRounds = kDefaultPasswordLogRounds;
  quint64 blockSize = kDefaultBlockSize;
  quint64 parallelism = kDefaultParallelism;
  QByteArray salt;
  QByteArray hash;
};

// The number that follows `name`, so "ln=15" with "ln=" gives 15. Nothing for another name, an
// empty or non-numeric rest, or a value too large for 64 bits.
std::optional<quint64> numberAfter(QByteArrayView field, QByteArrayView name) {
  if (!field.startsWith(name)) {
    return std::nullopt;
  }
  bool ok = false;
  const quint64 value = field.sliced(name.size()).toULongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

std::optional<QByteArray> base64Field(QByteArrayView field) {
  const auto decoded =
      QByteArray::fromBase64Encoding(field.toByteArray(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
  // An empty salt or hash is refused just like malformed base64.
  if (!decoded || decoded.decoded.isEmpty()) {
    return std::nullopt;
  }
  return decoded.decoded;
}

std::optional<ScryptHash> parse(QByteArrayView entry) {
  if (!entry.startsWith(kPrefix)) {
    return std::nullopt;
  }
  const QList<QByteArray> fields = entry.sliced(kPrefix.size()).toByteArray().split('$');
  // The prefix takes the first two dollar signs with it, leaving exactly cost, salt and hash.
  if (fields.size() != 3) {
    return std::nullopt;
  }
  const QList<QByteArray> cost = fields[0].split(',');
  if (cost.size() != 3) {
    return std::nullopt;
  }
  const std::optional<quint64> logRounds = numberAfter(cost[0], "ln=");
  const std::optional<quint64> blockSize = numberAfter(cost[1], "r=");
  const std::optional<quint64> parallelism = numberAfter(cost[2], "p=");
  std::optional<QByteArray> salt = base64Field(fields[1]);
  std::optional<QByteArray> hash = base64Field(fields[2]);
  // The rounds are checked here because derive shifts by them and sizes its memory from them. A
  // hash shorter than 16 bytes is refused, since a very short one would be matched by chance too
  // easily.
  if (!logRounds || *logRounds < kFewestLogRounds || *logRounds > kMostLogRounds || !blockSize ||
      *blockSize < 1 || *blockSize > kLargestBlockSize || !parallelism || *parallelism < 1 ||
      *parallelism > kMostParallelism || !salt || !hash || hash->size() < kHashBytes / 2) {
    return std::nullopt;
  }
  return ScryptHash{static_cast<int>(*logRounds), *blockSize, *parallelism, std::move(*salt),
                    std::move(*hash)};
}

/// The scrypt output of `password` with the entry's salt and cost, as long as its hash.
QByteArray derive(QByteArrayView password, const ScryptHash& with) {
  const quint64 rounds = quint64{1} << with.logRounds;
  // For ln=15 and r=8 this is 128 * 8 * 32768 bytes, 32 MiB, plus 1 MiB. The largest cost parse
  // admits gives 4 GiB plus 1 MiB, which needs the 64-bit arithmetic. The sum is passed as
  // scrypt's memory limit, and a limit below its need makes the call fail.
  const quint64 memory = 128 * with.blockSize * rounds + kMemoryBeyondBlocks;
  QByteArray out(with.hash.size(), '\0');
  const int done = EVP_PBE_scrypt(
      password.data(), static_cast<std::size_t>(password.size()),
      reinterpret_cast<const unsigned char*>(with.salt.constData()),
      static_cast<std::size_t>(with.salt.size()), rounds, with.blockSize, with.parallelism, memory,
      reinterpret_cast<unsigned char*>(out.data()), static_cast<std::size_t>(out.size()));
  return done == 1 ? out : QByteArray();
}

} // namespace

QByteArray hashPassword(QByteArrayView password, int logRounds) {
  ScryptHash made;
  // Clamping keeps the new entry within what parse accepts: a request for 4 becomes 10.
  made.logRounds = std::clamp(logRounds, kFewestLogRounds, kMostLogRounds);
  made.salt = QByteArray(kSaltBytes, '\0');
  // Only the size matters here: derive takes its output length from it.
  made.hash = QByteArray(kHashBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(made.salt.data()),
                 static_cast<int>(made.salt.size())) != 1) {
    return {};
  }
  made.hash = derive(password, made);
  if (made.hash.isEmpty()) {
    return {};
  }
  return kPrefix.toByteArray() + "ln=" + QByteArray::number(made.logRounds) +
         ",r=" + QByteArray::number(made.blockSize) + ",p=" + QByteArray::number(made.parallelism) +
         '$' + made.salt.toBase64(kBase64) + '$' + made.hash.toBase64(kBase64);
}

bool isPasswordHash(QByteArrayView entry) {
  return parse(entry).has_value();
}

bool passwordMatches(QByteArrayView password, QByteArrayView entry) {
  const std::optional<ScryptHash> stored = parse(entry);
  if (!stored) {
    return false;
  }
  const QByteArray derived = derive(password, *stored);
  // The sizes are compared first because a failed derivation is empty, while parse guarantees a
  // stored hash of at least 16 bytes; a failure therefore never counts as a match.
  return derived.size() == stored->hash.size() &&
         CRYPTO_memcmp(derived.constData(), stored->hash.constData(),
                       static_cast<std::size_t>(derived.size())) == 0;
}

} // namespace vantelo

// What the dated archive costs in memory: the resident anonymous memory of a process that archives
// a picture a second with its retention passes running as the station runs them, read every 1,000
// pictures (it must stay flat), and the peak memory of one retention pass over a large archive,
// side by side with GNU find deleting the same pictures. Run by bench/archive_memory_bench.sh.
//   archive_memory_bench growth DIR PICTURES
//   archive_memory_bench compare DIR DAYS PICTURES_PER_DAY KEEP_DAYS
#include "picture/archive_copy.h"
#include "picture/archive_layout.h"
#include "picture/archive_retention.h"
#include "picture/retention_schedule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using vantelo::RetentionLimits;

const QDateTime kStart(QDate(2026, 3, 1), QTime(0, 0));
constexpr qsizetype kPictureBytes = 20 * 1024;
constexpr int kSample = 1000;

/// A field of /proc/self/status in KiB.
long statusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return -1;
  }
  const QByteArray name = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(name)) {
      return line.mid(name.size()).trimmed().split(' ').first().toLong();
    }
  }
  return -1;
}

QString writePicture(const QString& directory) {
  const QString path = directory + QStringLiteral("/tarnix.jpg");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QByteArray(kPictureBytes, 'j')) != kPictureBytes) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  return path;
}

/// Archives a picture a (simulated) second, asking for retention after each as the cycle does;
/// a pass ends long before the next picture on a station, so the run waits for each.
int growth(const QString& directory, int pictures) {
  const QString picture = writePicture(directory);
  const QString archive = directory + QStringLiteral("/archive");
  // Limits that remove nothing during the run: the archive grows as a new station's does.
  const RetentionLimits limits{30, 0};
  vantelo::RetentionSchedule schedule;
  QTextStream out(stdout);
  long first = 0;
  long last = 0;
  for (int n = 1; n <= pictures; ++n) {
    const QDateTime now = kStart.addSecs(n);
    if (!vantelo::ArchivePicture(picture, archive, now).error.isEmpty()) {
      std::fprintf(stderr, "archiving failed\n");
      return 1;
    }
    (void)schedule.request(archive, limits, now);
    schedule.wait();
    if (n % kSample == 0) {
      last = statusKiB("RssAnon");
      first = first == 0 ? last : first;
      out << "after " << n << " pictures: RssAnon " << last << " KiB\n";
    }
  }
  const int samples = pictures / kSample;
  if (samples > 1) {
    out << "growth: " << static_cast<double>(last - first) / (samples - 1)
        << " KiB per 1,000 archived pictures\n";
  }
  return 0;
}

/// Peak resident memory (KiB) of a child running `run`, and its wall time in ms.
template <typename Run> std::pair<long, qint64> peakOfChild(Run run) {
  QElapsedTimer timer;
  timer.start();
  const pid_t child = ::fork();
  if (child == 0) {
    std::_Exit(run());
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the measured child failed\n");
    std::exit(1);
  }
  return {usage.ru_maxrss, timer.elapsed()};
}

void fill(const QString& picture, const QString& archive, int days, int perDay) {
  for (int day = 0; day < days; ++day) {
    for (int n = 0; n < perDay; ++n) {
      const QDateTime at = kStart.addDays(day).addSecs(n * (86400 / perDay));
      if (!vantelo::ArchivePicture(picture, archive, at).error.isEmpty()) {
        std::fprintf(stderr, "cannot fill the archive\n");
        std::exit(1);
      }
    }
  }
}

/// One retention pass over the filled archive, and GNU find removing the same days' pictures
/// from a second copy, each in a child of its own, beside a child that does nothing.
int compare(const QString& directory, int days, int perDay, int keepDays) {
  const QString picture = writePicture(directory);
  const QString ours = directory + QStringLiteral("/ours");
  const QString peer = directory + QStringLiteral("/find");
  fill(picture, ours, days, perDay);
  fill(picture, peer, days, perDay);
  const QDate today = kStart.date().addDays(days - 1);
  QTextStream out(stdout);
  out << "archive: " << days * perDay << " pictures over " << days << " days, keeping " << keepDays
      << "\n";
  const auto [idle, idleMs] = peakOfChild([] { return 0; });
  const auto [pass, passMs] = peakOfChild([&] {
    const vantelo::RetentionResult result = vantelo::PruneArchive(ours, {keepDays, 0}, today);
    return result.removedPictures == (days - keepDays) * perDay ? 0 : 1;
  });
  const auto [found, foundMs] = peakOfChild([&] {
    // The day directories before the oldest kept one, and the archive's pictures in them.
    QList<QByteArray> bytes{"/usr/bin/find"};
    for (int day = 0; day < days - keepDays; ++day) {
      bytes << QFile::encodeName(peer + QLatin1Char('/') +
                                 vantelo::ArchiveDayName(kStart.date().addDays(day)));
    }
    bytes << "-name"
          << "*.jpg"
          << "-delete";
    std::vector<char*> argv;
    for (QByteArray& argument : bytes) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(argv.front(), argv.data());
    return 127;
  });
  out << "idle child:      peak RSS " << idle << " KiB\n";
  out << "retention pass:  peak RSS " << pass << " KiB (+" << pass - idle << " KiB over idle), "
      << passMs << " ms\n";
  out << "GNU find:        peak RSS " << found << " KiB, " << foundMs << " ms\n";
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // The station's passes run beside a Qt application, which changes what a thread of its own
  // keeps when it uses Qt.
  QCoreApplication application(argc, argv);
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QStringLiteral("growth") && argc == 4) {
    return growth(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
  }
  if (mode == QStringLiteral("compare") && argc == 6) {
    return compare(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                   std::atoi(argv[5]));
  }
  std::fprintf(stderr, "usage: archive_memory_bench growth DIR PICTURES\n"
                       "       archive_memory_bench compare DIR DAYS PER_DAY KEEP_DAYS\n");
  return 2;
}

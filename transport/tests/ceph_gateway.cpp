/*
 * Builds a throw-away Ceph cluster from the installed programs and puts an S3 gateway in front of
 * it. Start-up is a chain in which each step needs the one before: configuration and monitor map,
 * monitor, OSD data, OSD, pools and user, then the gateway. A step that fails once the monitor
 * runs takes down what was started and gives false. The gateway's port is stored at the end of the
 * chain; the endpoint and a restart are built from it, so both need a start that succeeded.
 */
#include "ceph_gateway.h"

#include "stop_process.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cstdio>

#include <signal.h>

namespace vantelo::test {

namespace {

// pauseGateway() compares a process's first argument with kGateway byte for byte, so that path has
// to be the very one the daemon is started under.
const QString kMonitor = QStringLiteral("/usr/bin/ceph-mon");
const QString kMonitorMap = QStringLiteral("/usr/bin/monmaptool");
const QString kOsd = QStringLiteral("/usr/bin/ceph-osd");
const QString kGateway = QStringLiteral("/usr/bin/radosgw");
const QString kGatewayAdmin = QStringLiteral("/usr/bin/radosgw-admin");
const QString kPython = QStringLiteral("/usr/bin/python3");

/// One monitor and one OSD that keeps its objects in memory, no authentication between them
/// (the cluster lives in a private directory on loopback), everything written inside `dir`.
QString configurationText(const QString& fsid, const QString& dir, int monitorPort) {
  return QStringLiteral(
             "[global]\n"
             "fsid = %1\n"
             "mon host = v2:127.0.0.1:%3\n"
             "public addr = 127.0.0.1\n"
             "ms bind ipv6 = false\n"
             "auth cluster required = none\n"
             "auth service required = none\n"
             "auth client required = none\n"
             // Without this the gateway hangs before it forks when authentication is off.
             "ms mon client mode = crc secure\n"
             "keyring = /dev/null\n"
             "run dir = %2/run\n"
             "admin socket = %2/run/$name.asok\n"
             "log file = %2/log/$name.log\n"
             // Else the monitor writes the cluster's log to /var/log/ceph.
             "mon cluster log file = %2/log/cluster.log\n"
             "log to stderr = false\n"
             "err to stderr = true\n"
             "mon data = %2/mon\n"
             "osd data = %2/osd\n"
             "osd objectstore = memstore\n"
             "memstore device bytes = 536870912\n"
             "osd pool default size = 1\n"
             "osd pool default min size = 1\n"
             "osd pool default pg num = 8\n"
             "osd pool default pgp num = 8\n"
             "mon allow pool size one = true\n"
             "mon warn on pool no redundancy = false\n"
             "osd crush chooseleaf type = 0\n"
             // Each change of the cluster's maps waits this long; the default second makes the
             // set-up take many seconds.
             "paxos propose interval = 0.1\n"
             "rgw thread pool size = 32\n")
      .arg(fsid, dir)
      .arg(monitorPort);
}

} // namespace

// The body runs before the members are destroyed, so the daemons end while the Scratch directory
// still exists. stop() may have run already, from a failed start() or from the caller, so it has
// to bear a second call.
CephGateway::~CephGateway() {
  stop();
}

// One missing program is enough for false. Python is in the list because start() runs the set-up
// script with it.
bool CephGateway::available() {
  for (const QString& program : {kMonitor, kMonitorMap, kOsd, kGateway, kGatewayAdmin, kPython}) {
    if (!QFile::exists(program)) {
      return false;
    }
  }
  return true;
}

// Depends on the port, which is written both into ceph.conf and into the monitor map, so it runs
// once the port is chosen and before the monitor starts.
bool CephGateway::writeConfiguration(int monitorPort) {
  for (const char* dir : {"mon", "osd", "run", "log"}) {
    // Data from an earlier call belongs to another fsid and perhaps another port, so it is
    // removed, not reused. Whether the directory is there afterwards is decided by mkpath().
    QDir(path(QLatin1String(dir))).removeRecursively();
    if (!QDir().mkpath(path(QLatin1String(dir)))) {
      return false;
    }
  }
  // The configuration and the monitor map must carry the same fsid, so it is made once here. Ceph
  // takes it without the braces QUuid adds by default.
  const QString fsid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QFile file(path(QStringLiteral("ceph.conf")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(configurationText(fsid, Scratch.path(), monitorPort).toUtf8()) < 0) {
    return false;
  }
  // Flushes the text to disk: the monitor started below opens the file by its path and would
  // otherwise find it incomplete.
  file.close();
  const QString monitorMap = path(QStringLiteral("monmap"));
  // The map has to exist before the monitor's mkfs reads it, and && skips the mkfs when making the
  // map failed. The id "a" must match the "-i a" in start().
  return runTool(kMonitorMap, {QStringLiteral("--create"), QStringLiteral("--fsid"), fsid,
                               QStringLiteral("--addv"), QStringLiteral("a"),
                               QStringLiteral("[v2:127.0.0.1:%1]").arg(monitorPort), monitorMap}) &&
         runTool(kMonitor, {QStringLiteral("-c"), path(QStringLiteral("ceph.conf")),
                            QStringLiteral("--mkfs"), QStringLiteral("-i"), QStringLiteral("a"),
                            QStringLiteral("--monmap"), monitorMap});
}

bool CephGateway::start() {
  if (!available() || !Scratch.isValid()) {
    return false;
  }
  const QString config = path(QStringLiteral("ceph.conf"));
  const int monitorPort =
      Monitor.startOnFreePort(kMonitor, [&](int port) -> std::optional<QStringList> {
        // The files are written from within the callback because the port is known only here;
        // nullopt says that there is no command line to start.
        if (!writeConfiguration(port)) {
          return std::nullopt;
        }
        // "-f" keeps the daemon in the foreground, so the process started here stays the one to be
        // stopped later.
        return QStringList{QStringLiteral("-c"), config, QStringLiteral("-i"), QStringLiteral("a"),
                           QStringLiteral("-f")};
      });
  if (monitorPort == 0) {
    return false;
  }
  // One UUID goes both to the script's "osd" step and to the OSD's mkfs: what the cluster knows as
  // OSD 0 and what its data directory says must agree.
  const QString osdUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString setup = QStringLiteral(VANTELO_CEPH_SETUP_SCRIPT);
  if (!runTool(kPython, {setup, config, QStringLiteral("osd"), osdUuid}) ||
      !runTool(kOsd, {QStringLiteral("-c"), config, QStringLiteral("-i"), QStringLiteral("0"),
                      QStringLiteral("--mkfs"), QStringLiteral("--osd-uuid"), osdUuid})) {
    stop();
    return false;
  }
  // An object store name the OSD does not know silently becomes BlueStore on a file.
  QFile type(path(QStringLiteral("osd/type")));
  if (!type.open(QIODevice::ReadOnly) || type.readAll().trimmed() != "memstore") {
    std::fprintf(stderr, "the OSD was not made with memstore\n");
    stop();
    return false;
  }
  // Output channels have to be set before start(). With "err to stderr" on in the configuration,
  // the OSD's errors appear among the test's own output.
  Osd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Osd.setStandardOutputFile(QProcess::nullDevice());
  Osd.start(kOsd, {QStringLiteral("-c"), config, QStringLiteral("-i"), QStringLiteral("0"),
                   QStringLiteral("-f")});
  // Pools made while the OSD is up are ready within a second; made before it, their placement
  // groups wait seconds for it.
  if (!Osd.waitForStarted() || !runTool(kPython, {setup, config, QStringLiteral("pools")}) ||
      !runTool(kGatewayAdmin, {QStringLiteral("-c"), config, QStringLiteral("user"),
                               QStringLiteral("create"), QStringLiteral("--uid"),
                               QStringLiteral("vantelo"), QStringLiteral("--display-name"),
                               QStringLiteral("Vantelo tests"), QStringLiteral("--access-key"),
                               accessKey(), QStringLiteral("--secret-key"), secretKey()})) {
    stop();
    return false;
  }
  // The gateway listens only once it has reached the cluster, which the OSD must have joined;
  // the daemon's start-up bound covers both.
  GatewayPort = Gateway.startOnFreePort(kGateway, [&](int port) -> std::optional<QStringList> {
    // The listening port is given on the command line and not in ceph.conf, so restartGateway()
    // can use the same file again. Its argument list repeats this one; keep the two in step.
    return QStringList{QStringLiteral("-c"),
                       config,
                       QStringLiteral("-n"),
                       QStringLiteral("client.rgw"),
                       QStringLiteral("-f"),
                       QStringLiteral("--rgw-frontends"),
                       QStringLiteral("beast endpoint=127.0.0.1:%1 tcp_nodelay=1").arg(port)};
  });
  if (GatewayPort == 0) {
    stop();
    return false;
  }
  return true;
}

void CephGateway::stop() {
  // A process halted by SIGSTOP does not act on a termination request until it is continued, so a
  // paused gateway is woken first.
  resumeGateway();
  Gateway.stop();
  StopProcess(Osd);
  Monitor.stop();
}

void CephGateway::stopGateway() {
  // Monitor and OSD go on running, so the objects, which exist only in the OSD's memory, are still
  // there after a restart.
  resumeGateway();
  Gateway.stop();
}

bool CephGateway::restartGateway() {
  const QString config = path(QStringLiteral("ceph.conf"));
  return Gateway.start(
      kGateway,
      {QStringLiteral("-c"), config, QStringLiteral("-n"), QStringLiteral("client.rgw"),
       QStringLiteral("-f"), QStringLiteral("--rgw-frontends"),
       QStringLiteral("beast endpoint=127.0.0.1:%1 tcp_nodelay=1").arg(GatewayPort)},
      GatewayPort);
}

void CephGateway::pauseGateway() {
  // The gateway is found by its command line, which names this fixture's configuration: no
  // other process has it.
  const QByteArray config = path(QStringLiteral("ceph.conf")).toUtf8();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    // Names that are no number convert to 0 and are skipped below: "self" gives 0, "4711" gives
    // 4711. A process may also end between the listing and the open, which is no error.
    const qint64 pid = entry.toLongLong();
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (pid <= 0 || !commandLine.open(QIODevice::ReadOnly)) {
      continue;
    }
    // The kernel separates the arguments with NUL bytes, so the configuration path is compared as
    // a whole argument and not as part of a longer one. value(0) gives an empty array if there is
    // no first argument.
    const QList<QByteArray> arguments = commandLine.readAll().split('\0');
    if (arguments.value(0) == kGateway.toUtf8() && arguments.contains(config) &&
        ::kill(static_cast<pid_t>(pid), SIGSTOP) == 0) {
      // Stored only after the signal was delivered, so resumeGateway() wakes nothing that was not
      // halted here.
      PausedPid = pid;
      return;
    }
  }
}

void CephGateway::resumeGateway() {
  if (PausedPid > 0) {
    ::kill(static_cast<pid_t>(PausedPid), SIGCONT);
    // Cleared so that a second call, as from stop() after a resume, sends no signal to a PID the
    // system may have given to another process.
    PausedPid = 0;
  }
}

QString CephGateway::endpoint() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(GatewayPort);
}

bool CephGateway::addUser(const QString& id, const QString& accessKey, const QString& secretKey) {
  // The tool works on the cluster through ceph.conf and not through the gateway's HTTP port, so
  // monitor and OSD must be running.
  return runTool(kGatewayAdmin,
                 {QStringLiteral("-c"), path(QStringLiteral("ceph.conf")), QStringLiteral("user"),
                  QStringLiteral("create"), QStringLiteral("--uid"), id,
                  QStringLiteral("--display-name"), id, QStringLiteral("--access-key"), accessKey,
                  QStringLiteral("--secret-key"), secretKey});
}

} // namespace vantelo::test

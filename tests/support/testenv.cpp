/*
 * Test helpers that change the process's environment for one scope and put it back, and read or
 * write files, recording each failure with ADD_FAILURE and going on rather than throwing.
 * TestConfigHome points XDG_CONFIG_HOME at a temporary directory, and every one of its ini helpers
 * goes through iniPath(). On Windows that is the real settings path, and a file already there is
 * moved aside until the destructor.
 */
#include "tests/support/testenv.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "framework/sessao/config.h"

namespace margivo::test {

// hadValue_ tells an unset variable from one set to an empty value, so the destructor can restore
// either exactly.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), hadValue_(qEnvironmentVariableIsSet(name)), oldValue_(qgetenv(name)) {
  // A null QByteArray means unset, while an empty but non-null one sets the variable to "".
  if (value.isNull()) {
    qunsetenv(name);
  } else {
    qputenv(name, value);
  }
}

ScopedEnv::~ScopedEnv() {
  if (hadValue_) {
    qputenv(name_.constData(), oldValue_);
  } else {
    qunsetenv(name_.constData());
  }
}

TestConfigHome::TestConfigHome() : env_("XDG_CONFIG_HOME", QFile::encodeName(tmp_.path())) {
  if (!tmp_.isValid())
    ADD_FAILURE() << "cannot create a temporary directory: " << tmp_.errorString().toStdString();
#ifdef _WIN32
  iniPath_ = CaminhoArquivoConfig();
  const QFileInfo info(iniPath_);
  madeFolder_ = !info.absoluteDir().exists();
  if (info.exists()) {
    // A leftover from an earlier run is removed first, since QFile::rename does not overwrite.
    setAside_ = iniPath_ + QStringLiteral(".antes-do-teste");
    QFile::remove(setAside_);
    if (!QFile::rename(iniPath_, setAside_)) {
      ADD_FAILURE() << "cannot move " << iniPath_.toStdString() << " aside";
      setAside_.clear();
    }
  }
#endif
}

TestConfigHome::~TestConfigHome() {
#ifdef _WIN32
  // The owner gets write permission back first, so a file made read-only can still be removed.
  QFile::setPermissions(iniPath_, QFile::ReadOwner | QFile::WriteOwner);
  QFile::remove(iniPath_);
  if (!setAside_.isEmpty()) QFile::rename(setAside_, iniPath_);
  if (madeFolder_) QDir().rmdir(QFileInfo(iniPath_).absolutePath());
#endif
}

QString TestConfigHome::dir() const { return tmp_.path(); }

QString TestConfigHome::iniPath() const {
#ifdef _WIN32
  return iniPath_;
#else
  return tmp_.path() + "/TempKZW/ConfigGadGet.Ini";
#endif
}

void TestConfigHome::writeIni(const QByteArray& bytes) const { writeFileBytes(iniPath(), bytes); }

void TestConfigHome::writeIniText(const QString& text) const { writeIni(text.toUtf8()); }

void TestConfigHome::writeIniFromData(const QString& relative) const {
  writeIni(readData(relative));
}

QByteArray TestConfigHome::readIni() const { return readFileBytes(iniPath()); }

bool TestConfigHome::iniExists() const { return QFileInfo(iniPath()).isFile(); }

QString dataPath(const QString& relative) {
  static const QString root = QString::fromUtf8(MARGIVO_TEST_DATA);
  return QDir::cleanPath(root + u'/' + relative);
}

QByteArray readData(const QString& relative) { return readFileBytes(dataPath(relative)); }

// On failure it returns an empty array, so callers cannot tell a missing file from an empty one by
// the result.
QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString() << ": "
                  << file.errorString().toStdString();
    return QByteArray();
  }
  return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
  const QFileInfo info(path);
  // Parent directories are created first, so a path such as the one under TempKZW can be written
  // into a fresh directory.
  if (!QDir().mkpath(info.absolutePath())) {
    ADD_FAILURE() << "cannot create directory " << info.absolutePath().toStdString();
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    ADD_FAILURE() << "cannot write " << path.toStdString() << ": "
                  << file.errorString().toStdString();
  }
}

// Each newline also breaks the line, and bytes at or above 0x80 are shown in hex: "a\r\n\xE3"
// prints as a\r\n, a line break, then \xe3.
std::string showBytes(const QByteArray& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      out += "\\x" + QByteArray(1, c).toHex().toStdString();
    } else {
      out += c;
    }
  }
  return out;
}

#ifndef _WIN32
// A file size limit of 0 makes any write that grows a file fail. SIGXFSZ is ignored, so the write
// returns an error instead of the signal ending the process.
FailingFileWrites::FailingFileWrites() {
  getrlimit(RLIMIT_FSIZE, &oldLimit_);
  oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit none = oldLimit_;
  none.rlim_cur = 0;
  setrlimit(RLIMIT_FSIZE, &none);
}

FailingFileWrites::~FailingFileWrites() {
  setrlimit(RLIMIT_FSIZE, &oldLimit_);
  signal(SIGXFSZ, oldHandler_);
}
#endif

}  // namespace margivo::test

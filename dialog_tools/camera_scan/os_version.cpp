// os_version.cpp - operating-system name for the Info group.
#include "os_version.h"

#include <sys/utsname.h>

namespace camera_scan {

OsVersionRecord queryOsVersion() {
  OsVersionRecord record;
  struct utsname names;
  if (uname(&names) != 0) return record;
  record.queried = true;
  record.platform = OsVersionRecord::Platform::Other;
  record.systemName = QString::fromLocal8Bit(names.sysname);
  record.release = QString::fromLocal8Bit(names.release);
  return record;
}

QString operatingSystemName(const OsVersionRecord &record) {
  const QString unknown = QStringLiteral("Unknown");
  if (!record.queried) return unknown;
  if (record.platform == OsVersionRecord::Platform::Other) {
    const QString name = (record.systemName + QLatin1Char(' ') + record.release).trimmed();
    return name.isEmpty() ? unknown : name;
  }
  struct Entry {
    uint32_t major, minor;
    const char *name;
  };
  static const Entry kWindowsNames[] = {{5, 0, "Windows 2000"},
                                        {5, 1, "Windows XP"},
                                        {5, 2, "Windows Server 2003"},
                                        {6, 0, "Windows Vista"},
                                        {6, 1, "Windows 7"}};
  for (const Entry &entry : kWindowsNames)
    if (entry.major == record.majorVersion && entry.minor == record.minorVersion)
      return QString::fromLatin1(entry.name);
  return unknown;
}

}  // namespace camera_scan

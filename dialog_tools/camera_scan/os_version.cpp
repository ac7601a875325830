// os_version.cpp - operating-system name for the Info group.
#include "os_version.h"

#include <sys/utsname.h>

#include <QCoreApplication>

namespace camera_scan {

// If uname fails, the record comes back with queried false, so both names read "Unknown". A
// successful query here always reports Platform::Other.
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

namespace {

// Only an exact match of major and minor version finds a name, so 6.2, 10.0 or 4.0 all give
// "Unknown".
QString windowsName(const OsVersionRecord &record) {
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
  return QCoreApplication::translate("OsVersion", "Unknown");
}

// Trimming drops the joining space when either part is empty, so an empty release gives "Linux";
// if both parts are empty the result is "Unknown".
QString joined(const QString &systemName, const QString &release) {
  const QString name = (systemName + QLatin1Char(' ') + release).trimmed();
  return name.isEmpty() ? QCoreApplication::translate("OsVersion", "Unknown") : name;
}

}  // namespace

QString operatingSystemName(const OsVersionRecord &record) {
  if (!record.queried) return QCoreApplication::translate("OsVersion", "Unknown");
  if (record.platform == OsVersionRecord::Platform::WindowsNt) return windowsName(record);
  // end counts the release's leading digits and dots: "6.1.0-18-amd64" stops at the dash, with end
  // 5.
  int end = 0;
  while (end < record.release.size() &&
         (record.release[end].isDigit() || record.release[end] == QLatin1Char('.')))
    ++end;
  // With no leading number (end 0) the whole release is kept, so "custom" stays "custom".
  const QString number = end > 0 ? record.release.left(end) : record.release;
  // At most one trailing dot is dropped: "6.2.-rc1" gives "6.2." and then "6.2".
  return joined(record.systemName, number.endsWith(QLatin1Char('.')) ? number.chopped(1) : number);
}

// Unlike the field's name, the tool tip keeps the release whole.
QString operatingSystemDescription(const OsVersionRecord &record) {
  if (!record.queried) return QCoreApplication::translate("OsVersion", "Unknown");
  if (record.platform == OsVersionRecord::Platform::WindowsNt) return windowsName(record);
  return joined(record.systemName, record.release);
}

}  // namespace camera_scan

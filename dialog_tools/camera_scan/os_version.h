// os_version.h - the operating system's version record and the name the
// dialog shows for it.
//
// The record is what the system reports about itself. On Windows the name
// comes from a table of major and minor versions; on Linux (and any other
// system) the field shows the system's own name and release as uname(2)
// reports them: the release's version number in the field ("Linux 6.1.0"),
// which is narrow, and the whole release in its tool tip
// ("Linux 6.1.0-18-amd64").
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace camera_scan {

struct OsVersionRecord {
  enum class Platform { WindowsNt, Other };
  bool queried = false;  // false: the system could not be asked
  Platform platform = Platform::Other;
  uint32_t majorVersion = 0;  // Windows
  uint32_t minorVersion = 0;  // Windows
  QString systemName;         // other systems: e.g. "Linux"
  QString release;            // other systems: e.g. "6.1.0-18-amd64"
};

// Where the dialog gets the record from; tests inject their own.
using OsVersionSource = std::function<OsVersionRecord()>;

// Asks this system (uname).
OsVersionRecord queryOsVersion();

// "Windows 2000", "Windows XP", "Windows Server 2003", "Windows Vista",
// "Windows 7" for 5.0, 5.1, 5.2, 6.0, 6.1; "Unknown" for any other Windows
// version or a failed query; otherwise "<system name> <release number>",
// the release cut before the first character that is neither a digit nor a
// dot ("6.1.0-18-amd64" gives "6.1.0").
QString operatingSystemName(const OsVersionRecord &record);

// The same with the whole release for other systems ("Linux
// 6.1.0-18-amd64"); for Windows the name.
QString operatingSystemDescription(const OsVersionRecord &record);

}  // namespace camera_scan

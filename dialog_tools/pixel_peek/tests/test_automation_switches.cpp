// test_automation_switches.cpp - the Embedding and Automation switches and the
// service activation file written at a start by the user.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "automation_switches.h"
#include "service_activation_file.h"

using pixel_peek::parseAutomationSwitches;

// One parser case. name becomes the test's name, arguments is the whole command line including the
// program name, and remaining is what must be left once the switch is taken out.
struct SwitchCase {
  const char *name;
  QStringList arguments;
  bool startedByClient;
  QStringList remaining;
};

class AutomationSwitches : public ::testing::TestWithParam<SwitchCase> {};

// Checks both the flag and the leftover arguments, so a switch must be removed as well as
// detected.
TEST_P(AutomationSwitches, MarkAStartByAClient) {
  const SwitchCase &c = GetParam();
  const auto start = parseAutomationSwitches(c.arguments);
  EXPECT_EQ(start.startedByClient, c.startedByClient);
  EXPECT_EQ(start.remaining, c.remaining);
}

// A switch is exactly -Automation, -Embedding, /Automation or /Embedding: that letter case, one
// introducer, anywhere after the program name, and never the first argument. Where both occur,
// only -Embedding is removed, so {p, -Automation, -Embedding} leaves {p, -Automation}.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutomationSwitches,
    ::testing::Values(
        SwitchCase{"none", {"VexoPixelPeek"}, false, {"VexoPixelPeek"}},
        SwitchCase{"dash_Automation", {"p", "-Automation"}, true, {"p"}},
        SwitchCase{"slash_Automation", {"p", "/Automation"}, true, {"p"}},
        SwitchCase{"dash_Embedding", {"p", "-Embedding"}, true, {"p"}},
        SwitchCase{
            "slash_Embedding_among_others", {"p", "x", "/Embedding", "y"}, true, {"p", "x", "y"}},
        SwitchCase{"Embedding_wins_over_Automation",
                   {"p", "-Automation", "-Embedding"},
                   true,
                   {"p", "-Automation"}},
        SwitchCase{"lower_case_is_a_user_start", {"p", "-automation"}, false, {"p", "-automation"}},
        SwitchCase{"upper_case_is_a_user_start", {"p", "/EMBEDDING"}, false, {"p", "/EMBEDDING"}},
        SwitchCase{"no_introducer", {"p", "Automation"}, false, {"p", "Automation"}},
        SwitchCase{"double_dash", {"p", "--Automation"}, false, {"p", "--Automation"}},
        SwitchCase{"longer_word", {"p", "-AutomationX"}, false, {"p", "-AutomationX"}},
        SwitchCase{"program_name_is_not_a_switch", {"/Automation"}, false, {"/Automation"}}),
    [](const ::testing::TestParamInfo<SwitchCase> &param) {
      // gtest accepts only letters, digits and underscores in parameter names, which is why every
      // case name is written with underscores.
      return std::string(param.param.name);
    });

class ActivationFile : public ::testing::Test {
 protected:
  // Pointing XDG_DATA_HOME at a temporary directory keeps the activation file out of the real user
  // data directory; TearDown puts the earlier value back.
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    previous_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", previous_); }
  // A missing or unreadable file reads as an empty string, so a later content check fails rather
  // than the fixture.
  QString read() const {
    QFile file(pixel_peek::serviceActivationFilePath());
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
  }
  QTemporaryDir home_;
  QByteArray previous_;
};

TEST_F(ActivationFile, LiesInTheUsersServiceDirectory) {
  EXPECT_EQ(pixel_peek::serviceActivationFilePath(),
            home_.path() + "/dbus-1/services/VexoPixelPeek.Application.service");
}

// The file must carry the service group header, the Name line and an Exec line that starts the
// program with -Automation. A write after the file is damaged must give back exactly the first
// contents.
TEST_F(ActivationFile, IsWrittenAndRewrittenAtEveryUserStart) {
  QString error;
  ASSERT_TRUE(pixel_peek::writeServiceActivationFile("/opt/vexo/bin/VexoPixelPeek", &error))
      << error.toStdString();
  const QString first = read();
  EXPECT_TRUE(first.contains("[D-BUS Service]\n"));
  EXPECT_TRUE(first.contains("\nName=VexoPixelPeek.Application\n"));
  EXPECT_TRUE(first.contains("\nExec='/opt/vexo/bin/VexoPixelPeek' -Automation\n"));
  EXPECT_TRUE(first.contains("{7C3F5A1E-2B9D-4E6A-8F10-5D2C4B7A9E31}"));

  // A damaged file is replaced as a whole by the next start.
  {
    QFile file(pixel_peek::serviceActivationFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("garbage");
  }
  ASSERT_TRUE(pixel_peek::writeServiceActivationFile("/opt/vexo/bin/VexoPixelPeek", &error));
  EXPECT_EQ(read(), first);
}

TEST_F(ActivationFile, QuotesAProgramPathWithBlanksAndQuotes) {
  QString error;
  ASSERT_TRUE(pixel_peek::writeServiceActivationFile("/home/a b/it's/VexoPixelPeek", &error));
  // Shell-style single quoting: the path is wrapped in quotes and each embedded quote becomes
  // '\'', so it's is written as it'\''s.
  EXPECT_TRUE(read().contains("\nExec='/home/a b/it'\\''s/VexoPixelPeek' -Automation\n"));
}

TEST_F(ActivationFile, ReportsADirectoryThatCannotBeMade) {
  // A file where the directory should be.
  QFile blocker(home_.path() + "/dbus-1");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  EXPECT_FALSE(pixel_peek::writeServiceActivationFile("/opt/VexoPixelPeek", &error));
  EXPECT_FALSE(error.isEmpty());
}

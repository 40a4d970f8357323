/*
 * Checks that the settings store returns the given default for absent keys, keeps integers and
 * text (including non-ASCII) where a second store instance reads them back, files them under the
 * "Settings" group of the "quor"/"quorFWupdate" settings, and falls back to the default when
 * stored text is not a number.
 */
#include "main/QtSettingsStore.h"

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

class QtSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Before each test the user-scope native settings path points at this test's scratch
        // folder, which is where the second test expects quor/quorFWupdate.conf to appear.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder_.Path().string()));
    }

    test::ScratchFolder folder_;
    QtSettingsStore store_;
};

TEST_F(QtSettingsStoreTest, AbsentValuesGiveTheDefaults)
{
    EXPECT_EQ(store_.ReadInt("USB", 0), 0);
    EXPECT_EQ(store_.ReadInt("ShowDownload", 1), 1);
    EXPECT_EQ(store_.ReadString("LastUpdate", "01.01.2007 12:00:00"), "01.01.2007 12:00:00");
}

TEST_F(QtSettingsStoreTest, ValuesLiveInTheSettingsGroupOfTheApplication)
{
    EXPECT_TRUE(store_.WriteInt("DowngradePossible", 613475));
    EXPECT_TRUE(store_.WriteString("Username", "Zoë Kovács"));
    EXPECT_TRUE(store_.WriteInt("USB", -1));

    // A separate instance reads the same values, so they are persisted rather than held in the
    // first store.
    const QtSettingsStore other;
    EXPECT_EQ(other.ReadInt("DowngradePossible", 0), 613475);
    EXPECT_EQ(other.ReadString("Username", ""), "Zoë Kovács");
    EXPECT_EQ(other.ReadInt("USB", 0), -1);
    // An integer written with WriteInt reads back as text in decimal form, here "-1".
    EXPECT_EQ(other.ReadString("USB", ""), "-1");

    QSettings raw("quor", "quorFWupdate");
    // Reading through a plain QSettings with the "Settings/" prefix shows the group the store
    // writes into.
    EXPECT_EQ(raw.value("Settings/DowngradePossible").toInt(), 613475);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "quor/quorFWupdate.conf"));
}

TEST_F(QtSettingsStoreTest, TextThatIsNoNumberReadsAsTheDefault)
{
    EXPECT_TRUE(store_.WriteString("ShowDownload", "yes"));
    // "yes" does not parse, so the default 1 comes back; "0" parses and gives 0, not the default.
    EXPECT_EQ(store_.ReadInt("ShowDownload", 1), 1);
    EXPECT_TRUE(store_.WriteString("ShowDownload", "0"));
    EXPECT_EQ(store_.ReadInt("ShowDownload", 1), 0);
}

}  // namespace
}  // namespace quorfw

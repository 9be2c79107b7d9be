// Every input that once broke a fuzzer's check (tests/fixtures/fuzz/<target>/),
// run through the same check again: the fuzzers need clang, these do not.

#include "checks.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace palquin::fuzz {
namespace {

const QString kFixtures = QStringLiteral(PALQUIN_FIXTURES "/fuzz");

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, EveryFixtureHoldsTheCheck)
{
    const Target& target = GetParam();
    const QDir folder(kFixtures + QLatin1Char('/') + QLatin1String(target.name));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(target.check(file.readAll()), "") << target.name << '/' << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions, ::testing::ValuesIn(kTargets),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A fixture in a folder that no target reads would never run.
TEST(FuzzFixtures, EveryFolderNamesATarget)
{
    const QDir root(kFixtures);
    ASSERT_TRUE(root.exists()) << kFixtures.toStdString();
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool known = false;
        for (const Target& target : kTargets)
            known = known || name == QLatin1String(target.name);
        EXPECT_TRUE(known) << name.toStdString() << " is no fuzz target";
    }
}

}  // namespace
}  // namespace palquin::fuzz

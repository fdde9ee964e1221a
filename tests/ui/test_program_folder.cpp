// The choice of the folder whose tracks/, elements/ and objects/ the file
// dialogs start in: the executable's own in a build tree, the user's data
// folder, given the samples, for an installed program.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <unistd.h>

#include "ui/dialogs/ProgramFolder.h"

using namespace ostravel;

namespace {

// An executable's folder, a samples folder with two tracks and one shape, and
// the place of a data folder, all in one temporary folder.
struct Places {
    QTemporaryDir root;
    ProgramFolderPlaces places;

    Places() {
        places.executableFolder = Path("bin");
        places.dataFolder = Path("home/.local/share/ostravel");
        places.samplesFolder = Path("share/ostravel");
        QDir(root.path()).mkpath("bin");
        Write("share/ostravel/tracks/oval.kvtrack", "sample oval");
        Write("share/ostravel/tracks/hills.kvtrack", "sample hills");
        Write("share/ostravel/elements/Box.kvts", "sample box");
        Write("share/ostravel/textures/bricks.png", "sample bricks");
    }
    std::string Path(const QString& name) const { return root.filePath(name).toStdString(); }
    void Write(const QString& name, const QByteArray& bytes) const {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const QString& name) const {
        QFile file(root.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList Entries(const QString& folder) const {
        return QDir(root.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                     QDir::Name);
    }
};

const QString kData = "home/.local/share/ostravel";

}  // namespace

class TestProgramFolder : public QObject {
    Q_OBJECT

private slots:
    void executableFolderWithItsFolders_data();
    void executableFolderWithItsFolders();
    void installedProgramGetsDataFolderWithSamples();
    void usersFilesAndFoldersAreLeftAlone();
    void readOnlyExecutableFolder();
    void noDataFolder_data();
    void noDataFolder();
};

// A build tree (or an unpacked copy) has one or more of the folders beside
// the executable: that folder is used and no data folder is made.
void TestProgramFolder::executableFolderWithItsFolders_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("all four") << QStringList{"tracks", "elements", "textures", "objects"};
    QTest::newRow("only objects") << QStringList{"objects"};
}

void TestProgramFolder::executableFolderWithItsFolders() {
    QFETCH(QStringList, folders);
    Places p;
    for (const QString& folder : folders) QDir(p.root.path()).mkpath("bin/" + folder);
    const ProgramFolderChoice choice = ChooseProgramFolder(p.places);
    QCOMPARE(choice.folder, p.places.executableFolder);
    QVERIFY(choice.problems.empty());
    QVERIFY(!QFileInfo::exists(p.root.filePath("home")));
}

// Nothing beside the executable (as in /usr/bin): the data folder is made
// with its four folders, the samples copied byte for byte, objects/ empty,
// and nothing is put beside the executable.
void TestProgramFolder::installedProgramGetsDataFolderWithSamples() {
    Places p;
    // A regular file named like a folder does not count as one.
    p.Write("bin/tracks", "not a folder");
    const ProgramFolderChoice choice = ChooseProgramFolder(p.places);
    QCOMPARE(choice.folder, p.places.dataFolder);
    QVERIFY(choice.problems.empty());
    QCOMPARE(p.Entries(kData), (QStringList{"elements", "objects", "textures", "tracks"}));
    QCOMPARE(p.Entries(kData + "/tracks"), (QStringList{"hills.kvtrack", "oval.kvtrack"}));
    QCOMPARE(p.Read(kData + "/tracks/oval.kvtrack"), QByteArray("sample oval"));
    QCOMPARE(p.Read(kData + "/elements/Box.kvts"), QByteArray("sample box"));
    QCOMPARE(p.Read(kData + "/textures/bricks.png"), QByteArray("sample bricks"));
    QVERIFY(p.Entries(kData + "/objects").isEmpty());
    QCOMPARE(p.Entries("bin"), QStringList{"tracks"});

    // The next start finds the folders made and chooses them again.
    QCOMPARE(ChooseProgramFolder(p.places).folder, p.places.dataFolder);
    QCOMPARE(p.Entries(kData + "/tracks"), (QStringList{"hills.kvtrack", "oval.kvtrack"}));
}

// A user's edited sample is never replaced, a deleted one is not brought back
// into a folder that exists, and a folder the user removed is made again with
// the samples; a name taken by the user's own file is skipped, not replaced.
void TestProgramFolder::usersFilesAndFoldersAreLeftAlone() {
    Places p;
    QCOMPARE(ChooseProgramFolder(p.places).folder, p.places.dataFolder);
    p.Write(kData + "/tracks/oval.kvtrack", "the user's oval");
    QVERIFY(QFile::remove(p.root.filePath(kData + "/tracks/hills.kvtrack")));
    QVERIFY(QDir(p.root.filePath(kData + "/elements")).removeRecursively());
    QVERIFY(QDir(p.root.filePath(kData + "/objects")).removeRecursively());
    p.Write("share/ostravel/objects/stray.3ds", "not for the user");

    const ProgramFolderChoice choice = ChooseProgramFolder(p.places);
    QCOMPARE(choice.folder, p.places.dataFolder);
    QVERIFY(choice.problems.empty());
    QCOMPARE(p.Entries(kData + "/tracks"), QStringList{"oval.kvtrack"});
    QCOMPARE(p.Read(kData + "/tracks/oval.kvtrack"), QByteArray("the user's oval"));
    QCOMPARE(p.Entries(kData + "/elements"), QStringList{"Box.kvts"});
    // objects/ is the user's own: made empty, whatever the samples hold.
    QVERIFY(p.Entries(kData + "/objects").isEmpty());
}

// The folders beside an executable that the user cannot write (installed
// by root with them) would make every build fail: the data folder is used.
void TestProgramFolder::readOnlyExecutableFolder() {
    if (::geteuid() == 0) QSKIP("root writes into any folder; run as a user to check a read-only one");
    Places p;
    QDir(p.root.path()).mkpath("bin/tracks");
    QVERIFY(QFile::setPermissions(p.root.filePath("bin"), QFile::ReadOwner | QFile::ExeOwner));
    const ProgramFolderChoice choice = ChooseProgramFolder(p.places);
    QFile::setPermissions(p.root.filePath("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(choice.folder, p.places.dataFolder);
    QCOMPARE(p.Entries(kData + "/tracks"), (QStringList{"hills.kvtrack", "oval.kvtrack"}));
}

// No data folder known, or one that cannot be made: the program still
// starts, in the executable's folder, and says why in one sentence naming
// the folder.
void TestProgramFolder::noDataFolder_data() {
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("says");
    QTest::newRow("none known") << false << "no folder for the user's data is known";
    QTest::newRow("a file in the way") << true << "cannot make the folder ";
}

void TestProgramFolder::noDataFolder() {
    QFETCH(bool, known);
    QFETCH(QString, says);
    Places p;
    if (known) {
        p.Write("home/.local", "a file where the folder would be");
    } else {
        p.places.dataFolder.clear();
    }
    const ProgramFolderChoice choice = ChooseProgramFolder(p.places);
    QCOMPARE(choice.folder, p.places.executableFolder);
    QCOMPARE(choice.problems.size(), std::size_t{1});
    const QString problem = QString::fromStdString(choice.problems.front());
    QVERIFY2(problem.startsWith(says), qPrintable(problem));
    if (known) QVERIFY2(problem.contains(QString::fromStdString(p.places.dataFolder)), qPrintable(problem));
    QVERIFY2(problem.endsWith(QString::fromStdString(p.places.executableFolder)), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "test_program_folder.moc"

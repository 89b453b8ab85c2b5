/*
 * Pins down the behaviour of the runtime helpers for GUID text, INI reading, settings lookup,
 * line-by-line text output and random numbers. Tests that need real files build them in a
 * QTemporaryDir, and writeFile and readFile go through QFile, so the expected bytes do not depend
 * on the classes under test. The lookup tests steer the code through environment variables, which
 * their fixture saves and puts back. The random tests share one process-wide generator, so they
 * seed it before relying on a sequence.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/random.h"
#include "platform/rtl/textfile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Creates the parent folders first, because QFile::open does not make them. ASSERT_TRUE needs a
// void function and leaves only this helper, so after a failed open the caller still runs on, with
// the failure recorded.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A failed open gives a marker text instead of an empty array, so an expectation of an empty file
// cannot be met by a missing one. The binary mode leaves line ends as they are on disk.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ---- GUID

TEST(Guid, CreatesRegistryFormUpperCaseAndUnique)
{
    const QString first = rtl::CreateGUIDString();
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(first.size(), 38);
    EXPECT_TRUE(rtl::IsGUIDString(first)) << first.toStdString();
    EXPECT_EQ(first, first.toUpper());
    EXPECT_NE(first, rtl::CreateGUIDString());
}

TEST(Guid, RecognisesOnlyTheRegistryForm)
{
    // The rejected texts miss the form in different ways: no braces, one digit short, a trailing
    // blank, a G among the digits, and a hyphen moved to the end. The last two still have the
    // right length of 38, so a length check alone would let them through.
    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"{3F1C7A52-5B0D-4E26-8A91-C27E4D0B6A13}", true},   {"{9d4e2b61-7c3a-4f08-b5e2-61a9f3c0d784}", true},
        {"3F1C7A52-5B0D-4E26-8A91-C27E4D0B6A13", false},    {"{3F1C7A52-5B0D-4E26-8A91-C27E4D0B6A1}", false},
        {"{3F1C7A52-5B0D-4E26-8A91-C27E4D0B6A13} ", false}, {"{3F1C7A52-5B0D-4E26-8A91-C27E4D0B6AG3}", false},
        {"{3F1C7A525B0D-4E26-8A91-C27E4D0B6A13-}", false},  {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtl::IsGUIDString(c.text), c.valid) << c.text;
}

// ---- INI file

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("Textos.ini");
        // The sample mixes a byte order mark, CRLF line ends, both comment signs, a key ahead of
        // the first section, blanks around names and values, a repeated key, a line without an
        // equals sign and one without a key. Several tests read it, so a changed line can affect
        // more than one of them.
        writeFile(m_path, "\xEF\xBB\xBF; comentario\r\n"
                          "# otro comentario\r\n"
                          "huérfana=sin sección\r\n"
                          "[VERSION]\r\n"
                          "MSSQL = 80\r\n"
                          "\r\n"
                          "  [ FormatoFechaServidor ]  \r\n"
                          "Formato=yyyy-mm-dd hh:nn\r\n"
                          "[Servidor]\r\n"
                          "Puerto = 5050\r\n"
                          "TLS = true\r\n"
                          "Compresión=0\r\n"
                          "Ruta de registro, diaria = /var/log/veltra, cada día\r\n"
                          "Vacía =\r\n"
                          "Citado = \"  con blancos  \"\r\n"
                          "Medio = a\"b\"\r\n"
                          "Ratio = 1.5\r\n"
                          "Puerto = 9999\r\n"
                          "sin igual\r\n"
                          "=sin clave\r\n");
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(IniFileTest, ReadsStringsCaseInsensitively)
{
    const TIniFile ini(m_path);
    // Puerto occurs twice and the first value wins, 5050 over 9999. Quotes are dropped only when
    // they enclose the whole value, which keeps the blanks of Citado and the inner quotes of
    // Medio. A key with nothing after the equals sign gives empty text, not the default. Neither
    // an empty section name nor an empty key reaches the stray lines of the sample.
    const struct
    {
        const char *section;
        const char *key;
        const char *expected;
    } cases[] = {
        {"VERSION", "MSSQL", "80"},
        {"version", "mssql", "80"},
        {"FormatoFechaServidor", "Formato", "yyyy-mm-dd hh:nn"},
        {"servidor", "PUERTO", "5050"},
        {"Servidor", "Ruta de registro, diaria", "/var/log/veltra, cada día"},
        {"Servidor", "Vacía", ""},
        {"Servidor", "Citado", "  con blancos  "},
        {"Servidor", "Medio", "a\"b\""},
        {"Servidor", "Falta", "<default>"},
        {"NoExiste", "MSSQL", "<default>"},
        {"", "huérfana", "<default>"},
        {"Servidor", "", "<default>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    const TIniFile ini(m_path);
    EXPECT_EQ(ini.ReadInteger("VERSION", "MSSQL", 65), 80);
    EXPECT_EQ(ini.ReadInteger("VERSION", "Falta", 65), 65);
    // Text that is no number gives the default instead of raising.
    EXPECT_EQ(ini.ReadInteger("FormatoFechaServidor", "Formato", 65), 65);
    // 1.5 is not cut down to 1: a fraction counts as no integer, so the default of -1 comes back.
    EXPECT_EQ(ini.ReadInteger("Servidor", "Ratio", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Servidor", "TLS", false));
    // A nonzero number reads as true, here 5050.
    EXPECT_TRUE(ini.ReadBool("Servidor", "Puerto", false));
    EXPECT_FALSE(ini.ReadBool("Servidor", "Compresión", true));
    // Formato belongs to another section, so this lookup misses and returns the default.
    EXPECT_TRUE(ini.ReadBool("Servidor", "Formato", true));
    EXPECT_FALSE(ini.ReadBool("FormatoFechaServidor", "Formato", false));
}

TEST_F(IniFileTest, TellsSectionsAndValuesThatExist)
{
    const TIniFile ini(m_path);
    EXPECT_TRUE(ini.SectionExists("formatofechaservidor"));
    EXPECT_FALSE(ini.SectionExists("Falta"));
    // A key with an empty value still exists, which is how a caller can tell it from a missing
    // one.
    EXPECT_TRUE(ini.ValueExists("SERVIDOR", "vacía"));
    EXPECT_FALSE(ini.ValueExists("Servidor", "sin igual"));
    EXPECT_FALSE(ini.ValueExists("VERSION", "Formato"));
}

TEST(IniFile, MissingOrUnreadableFileReadsAsEmpty)
{
    QTemporaryDir dir;
    // Covers a file in a missing folder, a directory and an empty name. Construction must not
    // raise for these, and the defaults come through as they do for an empty file.
    for (const QString &path : {dir.filePath("no/such/file.ini"), dir.path(), QString()}) {
        const TIniFile ini(path);
        EXPECT_FALSE(ini.SectionExists("VERSION"));
        EXPECT_EQ(ini.ReadString("VERSION", "MSSQL", "65"), "65");
        EXPECT_EQ(ini.ReadInteger("VERSION", "MSSQL", 65), 65);
    }
}

// ---- Settings file lookup

class SettingsPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Saving has to come before the changes below. The flag is kept beside the value because
        // qgetenv returns an empty array both for an unset variable and for one set to nothing.
        for (const char *name : {"ZM_SETTINGS", "XDG_CONFIG_HOME", "HOME"})
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        // Moves the home folder into the temporary one, so the settings of the user running the
        // tests cannot change the result.
        qputenv("HOME", m_dir.filePath("home").toUtf8());
        qunsetenv("ZM_SETTINGS");
        qunsetenv("XDG_CONFIG_HOME");
    }
    // Runs after a failed test as well, so the environment does not leak into later tests. If
    // SetUp stopped at its assertion, m_saved is empty and nothing is touched.
    void TearDown() override
    {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    // What the lookup gives when the earlier candidates are missing: the system file if present.
    static QString systemOr(const QString &fallback)
    {
        // A test cannot control whether this machine has the system file, so the expected value
        // adapts to it.
        const QString system = QStringLiteral("/etc/veltra/Textos.ini");
        return QFileInfo(system).isFile() ? system : fallback;
    }

    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
    QTemporaryDir m_dir;
};

TEST_F(SettingsPathTest, ExplicitFileComesFirst)
{
    const QString explicitFile = m_dir.filePath("explicit.ini");
    const QString xdgFile = m_dir.filePath("xdg/veltra/Textos.ini");
    writeFile(explicitFile, "[VERSION]\n");
    writeFile(xdgFile, "[VERSION]\n");
    qputenv("ZM_SETTINGS", explicitFile.toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg").toUtf8());
    EXPECT_EQ(rtl::SettingsFilePath(), explicitFile);
}

TEST_F(SettingsPathTest, MissingExplicitFileFallsToTheUserConfig)
{
    const QString xdgFile = m_dir.filePath("xdg/veltra/Textos.ini");
    writeFile(xdgFile, "[VERSION]\n");
    // A variable that names a missing file does not end the search: it goes on to
    // veltra/Textos.ini under the configuration folder.
    qputenv("ZM_SETTINGS", m_dir.filePath("missing.ini").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg").toUtf8());
    EXPECT_EQ(rtl::SettingsFilePath(), xdgFile);
}

TEST_F(SettingsPathTest, UnsetConfigHomeMeansDotConfig)
{
    const QString homeFile = m_dir.filePath("home/.config/veltra/Textos.ini");
    writeFile(homeFile, "[VERSION]\n");
    EXPECT_EQ(rtl::SettingsFilePath(), homeFile);
    // A relative folder is passed over as if the variable were unset, so the file under the home
    // folder is still found.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(rtl::SettingsFilePath(), homeFile);
}

TEST_F(SettingsPathTest, NothingFoundGivesTheFirstCandidate)
{
    const QString explicitFile = m_dir.filePath("missing.ini");
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("xdg").toUtf8());
    // With no file in place the lookup still returns a path, that of the first candidate, so the
    // result alone does not prove that the file exists.
    EXPECT_EQ(rtl::SettingsFilePath(), systemOr(m_dir.filePath("xdg/veltra/Textos.ini")));
    qputenv("ZM_SETTINGS", explicitFile.toUtf8());
    // Once ZM_SETTINGS is set it becomes the first candidate and replaces the configuration folder
    // in the fallback.
    EXPECT_EQ(rtl::SettingsFilePath(), systemOr(explicitFile));
}

// ---- Text files

class TextFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

TEST_F(TextFileTest, RewriteAppendAndWriteLnInUtf8)
{
    const QString path = m_dir.filePath("errores.txt");
    TTextFile file;
    file.Rewrite(path);
    EXPECT_TRUE(file.IsOpen());
    // The blank at the end of the line must survive, and a line ends in a single newline
    // character.
    file.WriteLn("Error 12: año inválido ");
    file.WriteLn("");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(readFile(path), QByteArray("Error 12: año inválido \n\n"));

    file.Append(path);
    file.WriteLn("otra");
    file.Close();
    EXPECT_EQ(readFile(path), QByteArray("Error 12: año inválido \n\notra\n"));

    // The same object can be opened again after Close. Rewrite drops the three earlier lines,
    // where Append kept them.
    file.Rewrite(path);
    file.WriteLn("nueva");
    EXPECT_EQ(readFile(path), QByteArray("nueva\n")) << "each line reaches the file at once";
    file.Close();
}

TEST_F(TextFileTest, AppendCreatesAMissingFile)
{
    const QString path = m_dir.filePath("banderas.txt");
    TTextFile file;
    file.Append(path);
    file.WriteLn("bandera");
    file.Close();
    EXPECT_EQ(readFile(path), QByteArray("bandera\n"));
}

TEST_F(TextFileTest, OpenFailuresNameThePathAndTheReason)
{
    // An empty reason matches any message, so those rows check only the path. For the empty name
    // the message must therefore contain two adjacent quotes.
    const struct
    {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"directory", m_dir.path(), ""},
        {"missing folder", m_dir.filePath("no/such/dir/f.txt"), "No such file or directory"},
        {"empty name", QString(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of opening must fail alike, with a fresh object for each try.
        for (const bool append : {false, true}) {
            TTextFile file;
            try {
                append ? file.Append(c.path) : file.Rewrite(c.path);
                ADD_FAILURE() << "opened " << c.path.toStdString();
            } catch (const EInOutError &e) {
                EXPECT_TRUE(e.Message.contains("\"" + c.path + "\"")) << e.Message.toStdString();
                EXPECT_TRUE(e.Message.contains(c.reason)) << e.Message.toStdString();
            }
            // A failed open must leave the object closed.
            EXPECT_FALSE(file.IsOpen());
        }
    }
}

TEST_F(TextFileTest, WriteFailuresRaise)
{
    // On Linux this device opens normally and refuses writes for lack of space, so the failure has
    // to surface in WriteLn and not wait for Close.
    TTextFile full;
    full.Rewrite("/dev/full");
    try {
        full.WriteLn("no cabe");
        FAIL() << "wrote to a full device";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message.contains("/dev/full")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("No space left on device")) << e.Message.toStdString();
    }

    // A kernel file that takes no text: refused at the open or at the write.
    TTextFile kernel;
    EXPECT_THROW(
        {
            kernel.Rewrite("/proc/version");
            kernel.WriteLn("x");
        },
        EInOutError);
}

TEST_F(TextFileTest, UseWhenNotOpenRaises)
{
    const QString path = m_dir.filePath("cerrado.txt");
    TTextFile file;
    EXPECT_THROW(file.WriteLn("antes"), EInOutError);
    EXPECT_THROW(file.Close(), EInOutError);
    file.Rewrite(path);
    file.Close();
    // The message still contains the path after Close, so the object must remember its last file
    // name.
    try {
        file.WriteLn("después");
        FAIL() << "wrote after close";
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message.contains(path)) << e.Message.toStdString();
    }
    EXPECT_THROW(file.Close(), EInOutError);
    // Rewrite created the file and the refused line left nothing in it.
    EXPECT_EQ(readFile(path), QByteArray());
}

TEST_F(TextFileTest, DestructorClosesAnOpenFile)
{
    const QString path = m_dir.filePath("abierto.txt");
    {
        // Leaves the scope without Close. The second object then appends after the first line,
        // which shows that the line was kept.
        TTextFile file;
        file.Rewrite(path);
        file.WriteLn("línea");
    }
    TTextFile again;
    again.Append(path);
    again.WriteLn("más");
    again.Close();
    EXPECT_EQ(readFile(path), QByteArray("línea\nmás\n"));
}

// ---- Random numbers

std::vector<int> draws(int count, int range)
{
    // Values are taken in order from the shared generator, so a call moves it on for whoever draws
    // next.
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(rtl::Random(range));
    return values;
}

TEST(Random, SeededSequenceIsReproducible)
{
    rtl::SetRandSeed(12345);
    const std::vector<int> first = draws(50, 100);
    // The same seed restarts the sequence from its beginning, while a neighbouring seed must give
    // another one.
    rtl::SetRandSeed(12345);
    EXPECT_EQ(draws(50, 100), first);
    rtl::SetRandSeed(12346);
    EXPECT_NE(draws(50, 100), first);
    for (int value : first) {
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 100);
    }
}

TEST(Random, SequenceDoesNotDependOnTheStandardLibrary)
{
    // The standard Mersenne Twister's first outputs for seed 5489, scaled to [0, 1000).
    rtl::SetRandSeed(5489);
    // The first output, 3499211612, times 1000 and divided by 2^32 is 814.72, and the whole part
    // is kept. A remainder by 1000 would give 612 instead, so this also fixes the way of scaling.
    EXPECT_EQ(draws(3, 1000), (std::vector<int>{814, 135, 905}));
}

TEST(Random, CoversTheWholeRange)
{
    rtl::SetRandSeed(7);
    int counts[10] = {};
    // Ten thousand draws over ten values average 1000 for each, with a standard deviation of about
    // 30, so the limits of 850 and 1150 lie five deviations away. The fixed seed keeps the outcome
    // the same on each run.
    for (int value : draws(10000, 10))
        ++counts[value];
    for (int count : counts) {
        EXPECT_GT(count, 850);
        EXPECT_LT(count, 1150);
    }
    EXPECT_EQ(draws(20, 1), std::vector<int>(20, 0));
    // An empty or negative range gives 0 instead of raising.
    EXPECT_EQ(rtl::Random(0), 0);
    EXPECT_EQ(rtl::Random(-5), 0);
}

TEST(Random, RandomizeSeedsFromTheClock)
{
    rtl::SetRandSeed(1);
    const std::vector<int> seeded = draws(8, 1000000);
    rtl::Randomize();
    const std::vector<int> first = draws(8, 1000000);
    // Lets the clock move on, since two calls within the same tick could pick the same seed and
    // repeat the sequence.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    rtl::Randomize();
    EXPECT_NE(draws(8, 1000000), first);
    EXPECT_NE(first, seeded);
}

TEST(Random, ThreadsShareOneGenerator)
{
    rtl::SetRandSeed(99);
    const std::vector<int> serial = draws(4000, 1000000);
    rtl::SetRandSeed(99);
    // Sized before the threads start, because they hold references to its elements and growing the
    // vector would invalidate them. The threads write to separate elements, so only the generator
    // is contended.
    std::vector<std::vector<int>> perThread(4);
    std::vector<std::thread> threads;
    for (auto &values : perThread)
        threads.emplace_back([&values] { values = draws(1000, 1000000); });
    // The results may be read only after the joins.
    for (std::thread &t : threads)
        t.join();
    // Every draw of the serial sequence is handed out exactly once, whatever the interleaving.
    QList<int> together;
    for (const auto &values : perThread)
        together.append(QList<int>(values.begin(), values.end()));
    QList<int> expected(serial.begin(), serial.end());
    // Which thread gets which value is not fixed, so both lists are sorted before comparing.
    // Repeated values stay in, so a draw lost or handed out twice would show up.
    std::sort(together.begin(), together.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(together, expected);
}

} // namespace

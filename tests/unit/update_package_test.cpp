/*
 * Checks update-package verification by building small ZIPs, each from the default PackageRecipe
 * manifest and payload with one field or member altered, and asserting the exact
 * UpdatePackageError message inspect_update_package raises. failure_of turns a thrown error into
 * its message and returns an empty string when inspection succeeds, so a package that wrongly
 * passes shows up as a message mismatch. A second test builds a package using every lenient form
 * the format accepts, extracts it, then rewrites the ZIP to show extraction verifies again. The
 * remaining tests pin down parse_version, normalize_relative_path and Windows argument quoting.
 */
#include "support/fixtures.h"
#include "support/thrown.h"
#include "support/update_packages.h"
#include "update/update_package.h"
#include "update/updater_launch.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Only UpdatePackageError is caught, so any other exception escapes and fails the test instead of
// being read as a message.
QString failure_of(const QString &zip, const QString &installed = u"1.0.0"_s)
{
    try {
        // The returned info is discarded; only whether and how inspection throws matters here.
        inspect_update_package(zip, installed);
    } catch (const UpdatePackageError &error) {
        return error.message();
    }
    // An empty string means the package was accepted, which never equals any expected message in
    // the table.
    return {};
}

// One row of the failure table: name feeds SCOPED_TRACE, build writes a package into the given
// temporary directory and returns its path, message is the exact expected error text.
struct VerifyCase
{
    const char *name;
    std::function<QString(const QString &dir)> build; // returns the package path
    const char *message;
    // Only the "installed invalid" row overrides this, passing "1", which fails version parsing
    // before the package itself is judged.
    const char *installed = "1.0.0";
};

// The recipe is taken by value and its payload members are zipped unchanged, so only the manifest
// differs from a valid package.
QString with_manifest(const QString &dir, const std::function<void(OrderedJson &)> &edit,
                      PackageRecipe recipe = {})
{
    OrderedJson manifest = recipe.manifest();
    edit(manifest);
    const QString path = dir + u"/package.zip"_s;
    recipe.zip(manifest).write(path);
    return path;
}

// The edit receives a writer that already holds the manifest and payload, so it can add clashing
// members or replace the writer entirely.
QString with_writer(const QString &dir, const std::function<void(ZipWriter &, const PackageRecipe &)> &edit)
{
    PackageRecipe recipe;
    ZipWriter writer = recipe.zip(recipe.manifest());
    edit(writer, recipe);
    const QString path = dir + u"/package.zip"_s;
    writer.write(path);
    return path;
}

TEST(UpdatePackageTest, EveryVerificationFailureHasItsMessage)
{
    // Builds a file record whose hash and size match the given bytes, so a row built with it fails
    // only on the property under test.
    const auto file_entry = [](const char *path, const QByteArray &data) {
        return OrderedJson{{"path", path}, {"sha256", sha256_hex(data).toStdString()}, {"size", data.size()}};
    };
    const std::vector<VerifyCase> cases = {
        {"missing", [](const QString &d) -> QString { return d + u"/none.zip"_s; },
         "The selected update package does not exist."},
        {"not a zip",
         [](const QString &d) -> QString {
             write_bytes(d + u"/p.zip"_s, "plain text");
             return d + u"/p.zip"_s;
         },
         "The selected file is not a valid update ZIP."},
        {"duplicate members",
         [](const QString &d) -> QString {
             // The recipe's writer already holds payload/Vellora, so this second add gives the
             // archive two members with the same name.
             return with_writer(
                 d, [](ZipWriter &z, const PackageRecipe &) { z.add(u"payload/Vellora"_s, "x"); });
         },
         "The update ZIP contains duplicate entries."},
        {"no manifest",
         [](const QString &d) -> QString {
             ZipWriter z;
             z.add(u"payload/Vellora"_s, "x");
             z.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "update_manifest.json was not found in the update package."},
        {"manifest not UTF-8",
         [](const QString &d) -> QString {
             ZipWriter z;
             // A lone 0xFF byte cannot occur in UTF-8; undecodable text gets the same message as
             // malformed JSON.
             z.add(u"update_manifest.json"_s, "{\"a\": \"\xff\"}");
             z.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "The update manifest could not be read."},
        {"manifest not JSON",
         [](const QString &d) -> QString {
             ZipWriter z;
             z.add(u"update_manifest.json"_s, "{schema");
             z.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "The update manifest could not be read."},
        {"manifest an array",
         [](const QString &d) -> QString {
             ZipWriter z;
             // Valid JSON, but the manifest must be an object.
             z.add(u"update_manifest.json"_s, "[]");
             z.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "The update manifest has an invalid format."},
        {"schema",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["schema"] = 2; });
         },
         "This update format is not supported."},
        {"product",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["product"] = "Other"; });
         },
         "This update package is for a different product."},
        {"architecture",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["architecture"] = "linux-x64"; });
         },
         "This update package is not for Windows x64."},
        {"from differs",
         [](const QString &d) -> QString {
             // The surrounding spaces are trimmed in the message, and 1.0 still differs from 1.0.0
             // because versions with different part counts are not equal.
             return with_manifest(d, [](OrderedJson &m) { m["from_version"] = " 1.0 "; });
         },
         "This package updates version 1.0, but the installed version is 1.0.0."},
        {"not newer",
         [](const QString &d) -> QString {
             // Equal to the installed version: the target must be strictly newer.
             return with_manifest(d, [](OrderedJson &m) { m["to_version"] = "1.0.0"; });
         },
         "The selected package is not newer than the installed version."},
        {"five parts",
         [](const QString &d) -> QString {
             // Five parts is refused; the accepted test shows four parts are allowed.
             return with_manifest(d, [](OrderedJson &m) { m["to_version"] = "1.0.0.0.1"; });
         },
         "Invalid version number: 1.0.0.0.1"},
        {"empty part",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["to_version"] = "1..2"; });
         },
         "Invalid version number: 1..2"},
        {"letter",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["from_version"] = "1.0.a"; });
         },
         "Invalid version number: 1.0.a"},
        {"absent version",
         [](const QString &d) -> QString {
             // A missing version is reported as "(empty)" rather than with an empty string.
             return with_manifest(d, [](OrderedJson &m) { m.erase("to_version"); });
         },
         "Invalid version number: (empty)"},
        {"installed invalid",
         [](const QString &d) -> QString { return with_manifest(d, [](OrderedJson &) {}); },
         "Invalid version number: 1", "1"},
        {"no files",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["files"] = OrderedJson::array(); });
         },
         "The update package does not contain any replacement files."},
        {"too many files",
         [](const QString &d) -> QString {
             // An array of 20001 copies of 1: the count is refused before the non-object entries
             // are looked at.
             return with_manifest(d, [](OrderedJson &m) { m["files"] = OrderedJson(20001, 1); });
         },
         "The update package contains too many files."},
        {"entry not object",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["files"] = OrderedJson::array({"Vellora"}); });
         },
         "The update file list has an invalid format."},
        {"drive letter",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["path"] = "C:\\Vellora"; });
         },
         "Unsafe update path: C:\\Vellora"},
        {"dot dot",
         [](const QString &d) -> QString {
             // Segments named ".." are refused wherever they appear, not only when they would
             // climb above the root.
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["path"] = "data/../../x"; });
         },
         "Unsafe update path: data/../../x"},
        {"empty path",
         [](const QString &d) -> QString {
             // A missing path is reported as an empty one.
             return with_manifest(d, [](OrderedJson &m) { m["files"][0].erase("path"); });
         },
         "Unsafe update path: "},
        {"duplicate path",
         [&](const QString &d) -> QString {
             // "\\Vellora" normalizes to "Vellora", the first entry's path, so duplicates are
             // found after normalization and reported in normalized form.
             return with_manifest(
                 d, [&](OrderedJson &m) { m["files"][1] = file_entry("\\Vellora", "new program"); });
         },
         "Duplicate update path: Vellora"},
        {"sha",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["sha256"] = "abc"; });
         },
         "Invalid SHA-256 value for Vellora."},
        {"sha and a line break",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) {
                 // A trailing newline after an otherwise valid hash is refused; hash text is not
                 // trimmed.
                 m["files"][0]["sha256"] = m["files"][0]["sha256"].get<std::string>() + "\n";
             });
         },
         "Invalid SHA-256 value for Vellora."},
        {"size text",
         [](const QString &d) -> QString {
             // Numeric text is accepted (see the "5" in the accepted package), but non-numeric
             // text is not.
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["size"] = "x"; });
         },
         "Invalid file size for Vellora."},
        {"size negative",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["size"] = -1; });
         },
         "Invalid file size for Vellora."},
        {"exactly 2 GiB passes the limit",
         [](const QString &d) -> QString {
             // The first file is 11 bytes, so the total is 11 + 2147483648 - 11 = 2147483648,
             // exactly 2 GiB; it passes the total limit and fails only because readme.txt is
             // really 5 bytes.
             return with_manifest(d, [](OrderedJson &m) { m["files"][1]["size"] = 2147483648LL - 11; });
         },
         "Payload size does not match: data/readme.txt"},
        {"one byte over 2 GiB",
         [](const QString &d) -> QString {
             // One byte more makes the total 2147483649, over the limit.
             return with_manifest(d, [](OrderedJson &m) { m["files"][1]["size"] = 2147483648LL - 10; });
         },
         "The update package is too large."},
        // Sizes whose sum would overflow 64 bits, and whole numbers beyond them, are too large too.
        {"sum overflows",
         [](const QString &d) -> QString {
             // 11 + INT64_MAX - 5 would wrap a signed 64-bit sum; it must be refused as too large
             // rather than wrap to a small value.
             return with_manifest(d, [](OrderedJson &m) { m["files"][1]["size"] = INT64_MAX - 5; });
         },
         "The update package is too large."},
        {"beyond 64 bits",
         [](const QString &d) -> QString {
             // UINT64_MAX is a valid JSON unsigned number but does not fit a signed 64-bit size.
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["size"] = UINT64_MAX; });
         },
         "The update package is too large."},
        {"long digit text",
         [](const QString &d) -> QString {
             return with_manifest(d,
                                  [](OrderedJson &m) { m["files"][0]["size"] = "99999999999999999999999"; });
         },
         "The update package is too large."},
        {"huge float",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["size"] = 1e30; });
         },
         "The update package is too large."},
        {"payload missing",
         [](const QString &d) -> QString {
             // The entry is well formed (64-character hash, size 1), so it gets past every
             // manifest check and fails only on the absent member.
             return with_manifest(d, [&](OrderedJson &m) {
                 m["files"].push_back(
                     OrderedJson{{"path", "extra.dll"}, {"sha256", std::string(64, 'A')}, {"size", 1}});
             });
         },
         "Payload file is missing: extra.dll"},
        {"size mismatch",
         [](const QString &d) -> QString {
             // Declares 3 bytes for a member that holds 11.
             return with_manifest(d, [](OrderedJson &m) { m["files"][0]["size"] = 3; });
         },
         "Payload size does not match: Vellora"},
        {"content differs",
         [](const QString &d) -> QString {
             // Same length as the original content, so size checks pass and only the hash
             // comparison can catch it.
             PackageRecipe tampered;
             tampered.files[0].second = "NEW PROGRAM"; // same size, other bytes
             // The manifest comes from an untouched recipe, so it still lists the original hash.
             tampered.zip(PackageRecipe{}.manifest()).write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "Payload verification failed: Vellora"},
        {"unreadable member",
         [](const QString &d) -> QString {
             ZipWriter broken;
             broken.add(u"update_manifest.json"_s,
                        QByteArray::fromStdString(PackageRecipe{}.manifest().dump()));
             // Method 8 with a declared size of 11, but the stored bytes cannot be inflated.
             broken.add(
                 {"payload/Vellora", "\xff\xfe garbage that is not deflate", 8, 11}); // declared deflate
             // The other payload member stays intact so the error names Vellora only.
             broken.add(u"payload/data/readme.txt"_s, "hello");
             broken.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "Payload file could not be read: Vellora"},
        {"member inflating beyond its size",
         [](const QString &d) -> QString {
             return with_writer(d, [](ZipWriter &z, const PackageRecipe &r) {
                 // Discards the recipe's members, which would otherwise clash with the ones
                 // re-added below and stop at the duplicate-entry check.
                 z = ZipWriter();
                 z.add(u"update_manifest.json"_s, QByteArray::fromStdString(r.manifest().dump()));
                 // Declares the 11 bytes the manifest lists; inflates to 64 MiB.
                 z.add({"payload/Vellora", raw_deflate(QByteArray(64 << 20, '\0')), 8, 11,
                        qint64(crc32(0, reinterpret_cast<const Bytef *>("new program"), 11))});
                 z.add(u"payload/data/readme.txt"_s, "hello");
             });
         },
         "Payload size does not match: Vellora"},
        {"manifest declared too large",
         [](const QString &d) -> QString {
             // The header declares one byte over MAX_MANIFEST_BYTES for stored data that is really
             // two bytes; the declared size alone is enough to refuse it.
             ZipWriter z;
             z.add({"update_manifest.json", "{}", 0, qint64(MAX_MANIFEST_BYTES) + 1});
             z.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "The update manifest is too large."},
        {"manifest inflating beyond its size",
         [](const QString &d) -> QString {
             ZipWriter z;
             // Declares 2 bytes but inflates to about 40 MiB, so the reader must bound the
             // inflated output, not trust the header.
             const QByteArray manifest = "{" + QByteArray(40 << 20, ' ') + "}";
             z.add({"update_manifest.json", raw_deflate(manifest), 8, 2});
             z.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "The update manifest is too large."},
        {"manifest nested too deep",
         [](const QString &d) -> QString {
             ZipWriter z;
             // Syntactically valid JSON nested 100000 levels deep; it is refused with the same
             // message as unparsable text.
             z.add(u"update_manifest.json"_s,
                   R"({"schema": 1, "x": )" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
             z.write(d + u"/p.zip"_s);
             return d + u"/p.zip"_s;
         },
         "The update manifest could not be read."},
        {"remove not a list",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) { m["remove"] = "old.dll"; });
         },
         "The obsolete-file list has an invalid format."},
        {"remove conflicts",
         [](const QString &d) -> QString {
             return with_manifest(d, [](OrderedJson &m) {
                 // "/data//readme.txt" normalizes to data/readme.txt, which is also a replacement
                 // file, so removing it conflicts.
                 m["remove"] = OrderedJson::array({"old.dll", "/data//readme.txt"});
             });
         },
         "Conflicting update path: data/readme.txt"},
        {"remove unsafe",
         [](const QString &d) -> QString {
             // Removal paths go through the same path checks as replacement files.
             return with_manifest(d, [](OrderedJson &m) { m["remove"] = OrderedJson::array({"../x"}); });
         },
         "Unsafe update path: ../x"},
    };
    // Each row gets its own temporary directory, deleted at the end of the iteration, so rows
    // cannot see each other's files.
    for (const VerifyCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        EXPECT_EQ(failure_of(c.build(dir.path()), QString::fromUtf8(c.installed)),
                  QString::fromUtf8(c.message))
            << c.name;
    }

    // A control character in a path is refused, as are the invisible characters that change how it reads; a
    // NUL would otherwise cut the name short where the archive looks it up and install another member's
    // content under it.
    const std::pair<QChar, const char *> controls[] = {
        {QChar(0), "\\u0000"},
        {QChar(u'\n'), "\\u000A"},
        {QChar(0x1f), "\\u001F"},
        {QChar(0x7f), "\\u007F"},
        {QChar(0x85), "\\u0085"},
        // Direction overrides and isolates show a name other than the one installed; line and
        // paragraph separators break the name across lines of a message.
        {QChar(0x202A), "\\u202A"},
        {QChar(0x202E), "\\u202E"},
        {QChar(0x2066), "\\u2066"},
        {QChar(0x2069), "\\u2069"},
        {QChar(0x2028), "\\u2028"},
        {QChar(0x2029), "\\u2029"}};
    for (const auto &[control, shown] : controls) {
        const QString path = u"data/readme.txt"_s + control + u"evil"_s;
        QTemporaryDir dir;
        // The added entry has the hash and size of "hello", readme.txt's content, so it would pass
        // the payload checks if the name were looked up cut short.
        const QString zip = with_manifest(dir.path(), [&](OrderedJson &m) {
            m["files"].push_back(
                {{"path", path.toStdString()}, {"sha256", sha256_hex("hello").toStdString()}, {"size", 5}});
        });
        EXPECT_EQ(failure_of(zip),
                  u"Unsafe update path: data/readme.txt"_s + QString::fromLatin1(shown) + u"evil"_s);
    }
}

TEST(UpdatePackageTest, AcceptsWhatTheFormatAllows)
{
    QTemporaryDir dir;
    PackageRecipe recipe;
    // A four-part version, newer than the three-part installed 1.0.0.
    recipe.to_version = u"1.0.0.1"_s;
    // The backslash is normalized to a slash in info.remove.
    recipe.remove = {u"old\\plugin.dll"_s};
    OrderedJson manifest = recipe.manifest();
    // A lower-case hash is accepted and comes back equal to what sha256_hex produces.
    manifest["files"][0]["sha256"] =
        QString::fromStdString(manifest["files"][0]["sha256"].get<std::string>()).toLower().toStdString();
    // A size written as numeric text is accepted as the number 5.
    manifest["files"][1]["size"] = "5";
    // Unknown manifest keys are ignored.
    manifest["unknown"] = true;
    ZipWriter zip;
    // The manifest may begin with a UTF-8 byte order mark.
    zip.add(u"update_manifest.json"_s, "\xEF\xBB\xBF" + QByteArray::fromStdString(manifest.dump()));
    // Members outside payload/, such as docs/extra.txt, are ignored rather than refused.
    zip.add(u"payload/Vellora"_s, "new program")
        .add(u"payload/data/readme.txt"_s, "hello")
        .add(u"docs/extra.txt"_s, "ignored");
    zip.write(dir.filePath(u"p.zip"_s));

    // Whitespace around the installed version is trimmed.
    const UpdatePackageInfo info = inspect_update_package(dir.filePath(u"p.zip"_s), u" 1.0.0 "_s);
    EXPECT_EQ(info.to_version, u"1.0.0.1");
    ASSERT_EQ(info.files.size(), 2u);
    EXPECT_EQ(info.files[0].sha256, sha256_hex("new program"));
    EXPECT_EQ(info.files[1].size, 5);
    EXPECT_EQ(info.remove, QStringList{u"old/plugin.dll"_s});
    // 11 bytes of "new program" plus 5 of "hello" gives 16.
    EXPECT_EQ(info.payload_size(), 16);

    // Extraction checks every file again: a package swapped after verification is caught.
    extract_verified_payload(info, dir.filePath(u"out"_s));
    // Payload members land under the output directory without their payload/ prefix.
    EXPECT_EQ(read_bytes(dir.filePath(u"out/data/readme.txt"_s)), "hello");
    PackageRecipe tampered;
    tampered.files[1].second = "HELLO";
    // Same-size content written over the very path info was read from, keeping the lenient
    // manifest, so only the hash differs.
    tampered.zip(manifest).write(dir.filePath(u"p.zip"_s));
    EXPECT_EQ(
        thrown_message<UpdatePackageError>([&] { extract_verified_payload(info, dir.filePath(u"again"_s)); }),
        u"Payload verification failed: data/readme.txt");
}

TEST(UpdatePackageTest, VersionsAndPaths)
{
    // Leading zeros and surrounding whitespace are accepted; "01" reads as 1.
    EXPECT_EQ(parse_version(u" 01.2.3 "_s), (Version{1, 2, 3}));
    // Parts compare as numbers and a shorter version sorts first, so 1.0 is below 1.0.0 and 1.9
    // below 1.10.
    EXPECT_LT(parse_version(u"1.0"_s), parse_version(u"1.0.0"_s));
    EXPECT_NE(parse_version(u"1.0"_s), parse_version(u"1.0.0"_s));
    EXPECT_LT(parse_version(u"1.9"_s), parse_version(u"1.10"_s));
    for (const char *bad : {"1", "1.2.3.4.5", "1..2", "1.a", "", "1.2.", "v1.2"})
        EXPECT_THROW(parse_version(QString::fromUtf8(bad)), UpdatePackageError) << bad;

    // Backslashes become slashes, empty and "." segments drop out, case is kept, and a path of
    // only "./" yields ".".
    const std::pair<const char *, const char *> paths[] = {
        {"a\\b", "a/b"}, {"/a//b/", "a/b"}, {"./a/./b", "a/b"}, {"A/B", "A/B"}, {"./", "."},
    };
    for (const auto &[input, expected] : paths)
        EXPECT_EQ(normalize_relative_path(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
    // Empty and root paths, any colon (drive letters included) and ".." with either separator are
    // refused.
    for (const char *bad : {"", "/", "C:/x", "a:b", "../a", "a/../b", "a\\..\\b"})
        EXPECT_THROW(normalize_relative_path(QString::fromUtf8(bad)), UpdatePackageError) << bad;
}

TEST(UpdatePackageTest, WindowsArgumentQuoting)
{
    // Arguments without space or tab stay unquoted, even with a trailing backslash; inside quotes,
    // trailing backslashes are doubled so the closing quote survives; each quote gets a backslash
    // and the backslashes before it are doubled, so a\"b gives three backslashes before the quote.
    const std::pair<const char *, const char *> cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"with space", "\"with space\""},
        {"C:\\Program Files\\Vellora\\", "\"C:\\Program Files\\Vellora\\\\\""},
        {"C:\\dir\\", "C:\\dir\\"},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "a\\\\\\\"b"},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto &[argument, quoted] : cases)
        EXPECT_EQ(quote_windows_argument(QString::fromUtf8(argument)), QString::fromUtf8(quoted)) << argument;
    // Arguments are quoted one by one and joined with a single space.
    EXPECT_EQ(windows_command_line({u"--patch"_s, u"C:\\a b.zip"_s}), u"--patch \"C:\\a b.zip\"");
}

} // namespace

/*
 * Runs the "update" subcommand, which either verifies an update zip against an installed version
 * or builds a new package from a tree, then prints the package description as one line of JSON.
 * run_update picks the mode from the shape of the arguments. For pack, parse_pack turns the
 * arguments into an UpdatePackRequest. print_package serializes the UpdatePackageInfo that
 * inspect_update_package or make_update_package returns. A UsageError leaves this function to its
 * caller, while an UpdatePackageError is printed and becomes exit code 1.
 */
#include "cli/cli.h"

#include "update/update_pack.h"
#include "update/update_package.h"

#include <nlohmann/json.hpp>

namespace vellora::cli {

namespace {

// ordered_json keeps insertion order, so the fields always come out as path, from_version,
// to_version, files, remove, payload_size.
void print_package(const UpdatePackageInfo &info)
{
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const UpdateFile &file : info.files)
        files.push_back(
            {{"path", file.path.toStdString()}, {"sha256", file.sha256.toStdString()}, {"size", file.size}});
    nlohmann::ordered_json remove = nlohmann::ordered_json::array();
    for (const QString &path : info.remove)
        remove.push_back(path.toStdString());
    const nlohmann::ordered_json result{{"path", info.path.toStdString()},
                                        {"from_version", info.from_version.toStdString()},
                                        {"to_version", info.to_version.toStdString()},
                                        {"files", files},
                                        {"remove", remove},
                                        {"payload_size", info.payload_size()}};
    // An indent of -1 puts everything on one line, and ensure_ascii false leaves non-ASCII text
    // unescaped.
    print_line(QString::fromStdString(result.dump(-1, ' ', false)));
}

const char PACK_USAGE[] = "update pack NEW_TREE --from VERSION --to VERSION [--old OLD_TREE] --out FILE.zip";

// update pack NEW_TREE --from A.B.C --to X.Y.Z [--old OLD_TREE] --out FILE.zip, options in any order.
UpdatePackRequest parse_pack(const QStringList &args)
{
    UpdatePackRequest request;
    bool has_tree = false;
    // Scanning starts at 1 because args[0] is the word "pack" that run_update already matched.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &argument = args[i];
        // target points at the request field an option fills, or is null for a bare argument or an
        // unknown option.
        QString *target = argument == u"--from"  ? &request.from_version
                          : argument == u"--to"  ? &request.to_version
                          : argument == u"--old" ? &request.old_tree
                          : argument == u"--out" ? &request.output
                                                 : nullptr;
        if (target) {
            // An option given as the last argument has no value, and a field that is already
            // filled means the option was given twice.
            if (i + 1 >= args.size() || !target->isEmpty())
                throw UsageError(PACK_USAGE);
            *target = args[++i];
        } else if (!argument.startsWith(u"--") && !has_tree) {
            request.new_tree = argument;
            has_tree = true;
        } else {
            throw UsageError(PACK_USAGE);
        }
    }
    // --old is the only optional part; a missing tree, --from, --to or --out is refused here.
    if (!has_tree || request.from_version.isEmpty() || request.to_version.isEmpty() ||
        request.output.isEmpty())
        throw UsageError(PACK_USAGE);
    return request;
}

} // namespace

int run_update(const QStringList &args)
{
    // Verify needs exactly four words, "verify ZIP --installed VERSION", so args[1] is the zip and
    // args[3] is the version.
    const bool verify = args.size() == 4 && args[0] == u"verify" && args[2] == u"--installed";
    // Only the first word is checked here; parse_pack validates everything after it.
    const bool pack = !args.isEmpty() && args[0] == u"pack";
    if (!verify && !pack)
        throw UsageError("update verify ZIP --installed VERSION | " + std::string(PACK_USAGE));
    try {
        print_package(verify ? inspect_update_package(args[1], args[3])
                             : make_update_package(parse_pack(args)));
        return 0;
    } catch (const UpdatePackageError &error) {
        print_error(error.message());
        return 1;
    }
}

} // namespace vellora::cli

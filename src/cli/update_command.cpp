#include "cli/cli.h"

#include "update/update_package.h"

#include <nlohmann/json.hpp>

namespace vellora::cli {

int run_update(const QStringList &args)
{
    if (args.size() != 4 || args[0] != u"verify" || args[2] != u"--installed")
        throw UsageError("update verify ZIP --installed VERSION");
    try {
        const UpdatePackageInfo info = inspect_update_package(args[1], args[3]);
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        for (const UpdateFile &file : info.files)
            files.push_back({{"path", file.path.toStdString()}, {"sha256", file.sha256.toStdString()}, {"size", file.size}});
        nlohmann::ordered_json remove = nlohmann::ordered_json::array();
        for (const QString &path : info.remove)
            remove.push_back(path.toStdString());
        const nlohmann::ordered_json result{{"path", info.path.toStdString()},
                                            {"from_version", info.from_version.toStdString()},
                                            {"to_version", info.to_version.toStdString()},
                                            {"files", files},
                                            {"remove", remove},
                                            {"payload_size", info.payload_size()}};
        print_line(QString::fromStdString(result.dump(-1, ' ', false)));
        return 0;
    } catch (const UpdatePackageError &error) {
        print_error(error.message());
        return 1;
    }
}

} // namespace vellora::cli

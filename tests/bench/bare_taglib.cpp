// The yardstick for tag I/O: a bare TagLib loop with nothing of Vellora around it.
//   bare_taglib read DIR    open every file once, read its property map and audio properties
//   bare_taglib save DIR    open every file, set its title, save
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    std::size_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[2])) {
        if (!entry.is_regular_file())
            continue;
        TagLib::FileRef ref(entry.path().c_str(), mode == "read", TagLib::AudioProperties::Average);
        if (ref.isNull())
            continue;
        if (mode == "read") {
            const TagLib::PropertyMap properties = ref.file()->properties();
            count += properties.size() +
                     std::size_t(ref.audioProperties() ? ref.audioProperties()->lengthInMilliseconds() : 0);
        } else {
            ref.tag()->setTitle(TagLib::String("Bench title", TagLib::String::UTF8));
            count += ref.save() ? 1 : 0;
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // "save" prints the milliseconds of its loop (to compare with vellora_bench_save).
    if (mode == "save")
        std::printf("%lld\n", static_cast<long long>(ms.count()));
    else
        std::printf("%zu\n", count);
    return 0;
}

#include "support/fixtures.h"
#include "tags/read_stream.h"

#include <gtest/gtest.h>

#include <QFile>

#include <taglib/tfilestream.h>

#include <climits>
#include <random>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

struct StreamStep
{
    long offset;
    TagLib::IOStream::Position from;
    unsigned long length;
};

// Every read through the window gives the bytes and the position TagLib's own stream gives, in the
// patterns TagLib reads in: forward in small pieces, backwards from the end, across the window's
// edges, larger than the window, and outside the file.
TEST(BufferedReadStreamTest, ReadsWhatTagLibsOwnStreamReads)
{
    constexpr long WINDOW = BufferedReadStream::WINDOW_BYTES;
    constexpr long SIZE = 3 * WINDOW + 1234;
    FixtureCopies files;
    const QString path = files.path(u"noise.bin"_s);
    {
        QByteArray bytes(SIZE, Qt::Uninitialized);
        std::mt19937 random(7);
        for (char &byte : bytes)
            byte = char(random());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), SIZE);
    }

    std::vector<StreamStep> steps = {
        {0, TagLib::IOStream::Beginning, 10},
        {0, TagLib::IOStream::Current, 4},
        {WINDOW - 3, TagLib::IOStream::Beginning, 8},   // across the first window's end
        {-128, TagLib::IOStream::End, 1024},            // past the end: a short read
        {5, TagLib::IOStream::End, 16},                 // beyond the end: nothing
        {-10, TagLib::IOStream::Beginning, 4},          // before the start: the position stays
        {100, TagLib::IOStream::Beginning, WINDOW * 2}, // larger than the window
        {-WINDOW - 100, TagLib::IOStream::Current, 300},
        {10, TagLib::IOStream::Beginning, ULONG_MAX - 1}, // a damaged length field: the rest of the file
        {0, TagLib::IOStream::Beginning, 0},
    };
    for (long at = SIZE - 4; at > SIZE - 3 * WINDOW; at -= 997) // a backwards scan for frames
        steps.push_back({at, TagLib::IOStream::Beginning, 4});
    for (int i = 0; i < 300; ++i) // and a forward one
        steps.push_back({i % 3 == 0 ? 700 : 0, TagLib::IOStream::Current, 1024});

    BufferedReadStream buffered(path);
    TagLib::FileStream plain(QFile::encodeName(path).constData(), true);
    ASSERT_TRUE(buffered.isOpen());
    EXPECT_EQ(buffered.length(), plain.length());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const StreamStep &step = steps[i];
        buffered.seek(step.offset, step.from);
        plain.seek(step.offset, step.from);
        plain.clear();
        ASSERT_EQ(buffered.tell(), plain.tell()) << "step " << i;
        const TagLib::ByteVector expected = plain.readBlock(step.length);
        ASSERT_EQ(buffered.readBlock(step.length), expected) << "step " << i;
        ASSERT_EQ(buffered.tell(), plain.tell()) << "step " << i;
    }

    // Writing changes nothing.
    buffered.seek(0);
    buffered.writeBlock("XXXX");
    buffered.insert("XXXX", 0, 0);
    buffered.truncate(1);
    buffered.seek(0);
    plain.seek(0);
    EXPECT_EQ(buffered.readBlock(64), plain.readBlock(64));
    EXPECT_EQ(QFile(path).size(), SIZE);

    EXPECT_FALSE(BufferedReadStream(files.path(u"missing.bin"_s)).isOpen());
    EXPECT_FALSE(BufferedReadStream(files.dir.path()).isOpen());
}

} // namespace

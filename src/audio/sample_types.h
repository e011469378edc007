#pragma once
// The sample types in which the exclusive engine reads frames from files and sends them to the
// device, and the packing from one into the other.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace vellora {

// Sample types of an output stream: "int16", "int24" (packed, three bytes), "int32", "float32".
enum class SampleType { Int16, Int24, Int32, Float32 };

// Sample types in which frames are read from a file: 16-bit integers, 32-bit integers (24-bit
// sources sit in the top three bytes) or floats in -1..1.
enum class ReadType { Int16, Int32, Float32 };

QString sample_type_name(SampleType type);
std::optional<SampleType> sample_type_from_name(const QString &name);
QString read_type_name(ReadType type);
int sample_type_bytes(SampleType type);
// "16 bit", "24 bit", "32 bit", "32 bit float": the label of format texts.
QString sample_type_bit_label(SampleType type);
// "16bit", "24bit", "32bit", "float32": the label of conversion notes.
QString sample_type_short_label(SampleType type);

// The stream types to try, in order, for a preferred type; a name outside the table gives itself.
QStringList stream_dtype_candidates(const QString &preferred);

// A block of frames x channels samples, interleaved, in a read type.
struct SampleBlock
{
    int frames = 0;
    int channels = 1;
    std::variant<std::vector<int16_t>, std::vector<int32_t>, std::vector<float>> samples;

    ReadType type() const { return static_cast<ReadType>(samples.index()); }
    bool empty() const { return frames <= 0; }
};

// The block's samples in the stream type, interleaved little-endian bytes.
QByteArray pack_native_audio(const SampleBlock &block, SampleType stream_type);
QByteArray pack_native_audio(const SampleBlock &block, const QString &stream_dtype);

// Packs `count` samples of `read_type` at `in` into `out`, which holds count x the stream type's
// size. Allocates nothing: the stream callback uses it.
void pack_samples(const void *in, ReadType read_type, std::size_t count, SampleType stream_type,
                  unsigned char *out) noexcept;

} // namespace vellora

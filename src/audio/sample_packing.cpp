/*
 * Converts decoded samples of three read types into the little-endian bytes of four stream types,
 * and names those types for settings and labels. A table gives each stream type its name, byte
 * width and labels. pack_samples dispatches on the read type to a packer that switches on the
 * stream type, and pack_native_audio sizes the output from a block and fills it. Integers move
 * between widths by shifts, and floats are clipped and scaled by 2^(bits-1).
 */
#include "audio/sample_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

struct SampleTypeInfo
{
    SampleType type;
    const char *name;
    int bytes;
    const char *bit_label;
    const char *short_label;
};

// info() indexes this table by the enum's integer value, so the rows must stay in the order of
// SampleType's values.
constexpr SampleTypeInfo SAMPLE_TYPES[] = {
    {SampleType::Int16, "int16", 2, "16 bit", "16bit"},
    {SampleType::Int24, "int24", 3, "24 bit", "24bit"},
    {SampleType::Int32, "int32", 4, "32 bit", "32bit"},
    {SampleType::Float32, "float32", 4, "32 bit float", "float32"},
};

const SampleTypeInfo &info(SampleType type)
{
    return SAMPLE_TYPES[static_cast<int>(type)];
}

// A float in -1..1 as a b-bit integer: clipped to -1 .. (S-1)/S with S = 2^(b-1), scaled by S,
// rounded to the nearest integer (ties to even) and clipped to -S .. S-1. NaN is silence.
template <int Bits> int64_t scaled_float(float sample) noexcept
{
    // S is the scale of a b-bit integer, for example 32768 for 16 bits.
    constexpr double S = static_cast<double>(int64_t{1} << (Bits - 1));
    if (std::isnan(sample))
        return 0;
    // The upper clip keeps 1.0 from becoming S, which does not fit. With 16 bits, 1.0 gives 32767
    // and -1.0 gives -32768.
    const double clipped = std::clamp(static_cast<double>(sample), -1.0, (S - 1.0) / S);
    const double rounded = std::nearbyint(clipped * S);
    return static_cast<int64_t>(std::clamp(rounded, -S, S - 1.0));
}

inline void put16(unsigned char *out, int32_t value) noexcept
{
    // Bytes are written low byte first whatever the host's byte order.
    out[0] = static_cast<unsigned char>(value & 0xff);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

inline void put24(unsigned char *out, int32_t value) noexcept
{
    out[0] = static_cast<unsigned char>(value & 0xff);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xff);
    out[2] = static_cast<unsigned char>((value >> 16) & 0xff);
}

inline void put32(unsigned char *out, uint32_t value) noexcept
{
    out[0] = static_cast<unsigned char>(value & 0xff);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xff);
    out[2] = static_cast<unsigned char>((value >> 16) & 0xff);
    out[3] = static_cast<unsigned char>((value >> 24) & 0xff);
}

inline void put_float(unsigned char *out, float value) noexcept
{
    uint32_t bits;
    // Copying the float's bits into an integer writes its IEEE pattern through the same
    // little-endian path as int32.
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, bits);
}

void pack_int16(const int16_t *in, std::size_t count, SampleType type, unsigned char *out) noexcept
{
    switch (type) {
    case SampleType::Int16:
        for (std::size_t i = 0; i < count; ++i)
            put16(out + 2 * i, in[i]);
        break;
    case SampleType::Int24:
        for (std::size_t i = 0; i < count; ++i)
            put24(out + 3 * i, int32_t{in[i]} * 256);
        break;
    case SampleType::Int32:
        for (std::size_t i = 0; i < count; ++i)
            put32(out + 4 * i, static_cast<uint32_t>(int32_t{in[i]}) << 16);
        break;
    case SampleType::Float32:
        for (std::size_t i = 0; i < count; ++i)
            put_float(out + 4 * i, static_cast<float>(in[i]) / 32768.0f);
        break;
    }
}

void pack_int32(const int32_t *in, std::size_t count, SampleType type, unsigned char *out) noexcept
{
    switch (type) {
    case SampleType::Int16:
        for (std::size_t i = 0; i < count; ++i)
            put16(out + 2 * i, in[i] >> 16);
        break;
    case SampleType::Int24:
        // A 24-bit source read as 32 bits gives back its own values exactly.
        for (std::size_t i = 0; i < count; ++i)
            put24(out + 3 * i, in[i] >> 8);
        break;
    case SampleType::Int32:
        for (std::size_t i = 0; i < count; ++i)
            put32(out + 4 * i, static_cast<uint32_t>(in[i]));
        break;
    case SampleType::Float32:
        for (std::size_t i = 0; i < count; ++i)
            put_float(out + 4 * i, static_cast<float>(static_cast<double>(in[i]) / 2147483648.0));
        break;
    }
}

void pack_float(const float *in, std::size_t count, SampleType type, unsigned char *out) noexcept
{
    switch (type) {
    case SampleType::Int16:
        for (std::size_t i = 0; i < count; ++i)
            put16(out + 2 * i, static_cast<int32_t>(scaled_float<16>(in[i])));
        break;
    case SampleType::Int24:
        for (std::size_t i = 0; i < count; ++i)
            put24(out + 3 * i, static_cast<int32_t>(scaled_float<24>(in[i])));
        break;
    case SampleType::Int32:
        for (std::size_t i = 0; i < count; ++i)
            put32(out + 4 * i, static_cast<uint32_t>(static_cast<int32_t>(scaled_float<32>(in[i]))));
        break;
    case SampleType::Float32:
        for (std::size_t i = 0; i < count; ++i)
            put_float(out + 4 * i, in[i]);
        break;
    }
}

} // namespace

QString sample_type_name(SampleType type)
{
    return QString::fromLatin1(info(type).name);
}

std::optional<SampleType> sample_type_from_name(const QString &name)
{
    // An unknown name gives no type rather than a default.
    for (const SampleTypeInfo &entry : SAMPLE_TYPES)
        if (name == QLatin1StringView(entry.name))
            return entry.type;
    return std::nullopt;
}

QString read_type_name(ReadType type)
{
    switch (type) {
    case ReadType::Int16:
        return u"int16"_s;
    case ReadType::Int32:
        return u"int32"_s;
    case ReadType::Float32:
        break;
    }
    // Float32, and any value outside the three read types, is named "float32".
    return u"float32"_s;
}

int sample_type_bytes(SampleType type)
{
    return info(type).bytes;
}

QString sample_type_bit_label(SampleType type)
{
    return QString::fromLatin1(info(type).bit_label);
}

QString sample_type_short_label(SampleType type)
{
    return QString::fromLatin1(info(type).short_label);
}

// The preferred type comes first, then the types to try if it cannot be opened. Float32 and int32
// fall back to int24 and then int16, int24 and int16 fall back to each other, and an unknown name
// is returned alone.
QStringList stream_dtype_candidates(const QString &preferred)
{
    if (preferred == u"float32")
        return {u"float32"_s, u"int24"_s, u"int16"_s};
    if (preferred == u"int32")
        return {u"int32"_s, u"int24"_s, u"int16"_s};
    if (preferred == u"int24")
        return {u"int24"_s, u"int16"_s};
    if (preferred == u"int16")
        return {u"int16"_s, u"int24"_s};
    return {preferred};
}

void pack_samples(const void *in, ReadType read_type, std::size_t count, SampleType stream_type,
                  unsigned char *out) noexcept
{
    switch (read_type) {
    case ReadType::Int16:
        pack_int16(static_cast<const int16_t *>(in), count, stream_type, out);
        break;
    case ReadType::Int32:
        pack_int32(static_cast<const int32_t *>(in), count, stream_type, out);
        break;
    case ReadType::Float32:
        pack_float(static_cast<const float *>(in), count, stream_type, out);
        break;
    }
}

QByteArray pack_native_audio(const SampleBlock &block, SampleType stream_type)
{
    return std::visit(
        [&](const auto &samples) {
            // The count is the smaller of the stored samples and frames × channels, with negative
            // frames taken as 0 and channels below 1 taken as 1. For example, 100 frames of 2
            // channels with 150 stored samples gives 150.
            const std::size_t count =
                std::min(samples.size(), static_cast<std::size_t>(std::max(block.frames, 0)) *
                                             static_cast<std::size_t>(std::max(block.channels, 1)));
            // The buffer can stay uninitialised because pack_samples writes every byte of count ×
            // width.
            QByteArray bytes(static_cast<qsizetype>(count) * sample_type_bytes(stream_type),
                             Qt::Uninitialized);
            pack_samples(samples.data(), block.type(), count, stream_type,
                         reinterpret_cast<unsigned char *>(bytes.data()));
            return bytes;
        },
        block.samples);
}

QByteArray pack_native_audio(const SampleBlock &block, const QString &stream_dtype)
{
    const std::optional<SampleType> type = sample_type_from_name(stream_dtype);
    // An unknown type name throws std::invalid_argument carrying the name rather than packing
    // anything.
    if (!type)
        throw std::invalid_argument("unknown sample type: " + stream_dtype.toStdString());
    return pack_native_audio(block, *type);
}

} // namespace vellora

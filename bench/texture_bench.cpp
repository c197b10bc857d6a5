// DXT decoding on the CPU, for GPUs without S3TC: speed of each block format into each layout GL
// ES 2.0 uploads, against copying the same texels as bytes, and the error of each layout against
// full bytes (rms_error, max_error in steps of 255; bytes_per_texel what the GPU then holds).
// DXT encoding with its mip chain as the import writes ground textures: the speed and error of each
// encoder effort against the high-quality mode on every level in the same run.
#include <benchmark/benchmark.h>

#include "vis/texture/DdsDecoder.h"
#include "vis/texture/DdsWriter.h"
#include "vis/texture/DxtDecoder.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using tamov::DdsWriter;
using tamov::DxtDecoder;
using Bytes = std::vector<unsigned char>;

constexpr unsigned int Edge = 512;

// An aerial-photo-like image: smooth gradients, fine noise and sharp edges, alpha in soft ramps.
Bytes photo()
{
    std::mt19937 random(5);
    Bytes out;
    for (unsigned int y = 0; y < Edge; ++y) {
        for (unsigned int x = 0; x < Edge; ++x) {
            const double field = 0.5 + 0.25 * std::sin(x * 0.031) + 0.2 * std::cos(y * 0.017 + x * 0.004);
            const bool roof = (x / 37 + y / 29) % 5 == 0;
            const int noise = static_cast<int>(random() % 25) - 12;
            auto channel = [&](double scale, int shift) {
                const int v = static_cast<int>(255 * field * scale) + noise + (roof ? shift : 0);
                return static_cast<unsigned char>(std::min(255, std::max(0, v)));
            };
            out.insert(out.end(), {channel(0.9, 80), channel(1.0, -60), channel(0.7, 20),
                                   static_cast<unsigned char>(std::min(255u, (x + y) % 300))});
        }
    }
    return out;
}

// Level 0 of the image in the block format; DXT3 as DXT5's colours with the alpha in 4 bits.
Bytes blocks(DxtDecoder::Block block, const Bytes& image)
{
    const bool dxt5 = block == DxtDecoder::Block::Dxt3 || block == DxtDecoder::Block::Dxt5;
    const Bytes file = tamov::DdsWriter::Encode(dxt5 ? tamov::DdsWriter::Dxt5 : tamov::DdsWriter::Dxt1, Edge, Edge,
                                                {image}, 1);
    Bytes out(file.begin() + tamov::DdsDecoder::HeaderSize, file.end());
    if (block != DxtDecoder::Block::Dxt3)
        return out;
    for (unsigned int b = 0; b < out.size() / 16; ++b) {
        const unsigned int bx = b % (Edge / 4) * 4, by = b / (Edge / 4) * 4;
        for (unsigned int i = 0; i < 16; ++i) {
            const unsigned int a = image[4 * ((by + i / 4) * Edge + bx + i % 4) + 3];
            const unsigned int nibble = (a * 15 + 127) / 255;
            unsigned char& byte = out[16 * b + i / 2];
            byte = static_cast<unsigned char>(i % 2 ? (byte & 0x0F) | nibble << 4 : nibble);
        }
    }
    return out;
}

// A decoded texel widened back to 8 bits per channel.
void widen(DxtDecoder::Output output, const unsigned char* in, int rgba[4])
{
    if (output == DxtDecoder::Output::Rgba8) {
        for (int c = 0; c < 4; ++c)
            rgba[c] = in[c];
        return;
    }
    std::uint16_t v;
    std::memcpy(&v, in, 2);
    auto scale = [](unsigned int value, unsigned int bits) { return int(value * 255 / ((1u << bits) - 1)); };
    switch (output) {
    case DxtDecoder::Output::Rgb565:
        rgba[0] = scale(v >> 11, 5), rgba[1] = scale(v >> 5 & 63, 6), rgba[2] = scale(v & 31, 5), rgba[3] = 255;
        break;
    case DxtDecoder::Output::Rgba4444:
        rgba[0] = scale(v >> 12, 4), rgba[1] = scale(v >> 8 & 15, 4), rgba[2] = scale(v >> 4 & 15, 4);
        rgba[3] = scale(v & 15, 4);
        break;
    default:
        rgba[0] = scale(v >> 11, 5), rgba[1] = scale(v >> 6 & 31, 5), rgba[2] = scale(v >> 1 & 31, 5);
        rgba[3] = v & 1 ? 255 : 0;
        break;
    }
}

void BM_DxtDecode(benchmark::State& state)
{
    const auto block = static_cast<DxtDecoder::Block>(state.range(0));
    const auto output = static_cast<DxtDecoder::Output>(state.range(1));
    const Bytes image = photo();
    const Bytes in = blocks(block, image);
    Bytes out(DxtDecoder::DecodedSize(Edge, Edge, output));
    for (auto _ : state) {
        DxtDecoder::DecodeLevel(block, in.data(), in.size(), Edge, Edge, output, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Edge * Edge);

    // Error against the same blocks decoded into full bytes; the alpha of a format without alpha
    // does not count.
    Bytes full(DxtDecoder::DecodedSize(Edge, Edge, DxtDecoder::Output::Rgba8));
    DxtDecoder::DecodeLevel(block, in.data(), in.size(), Edge, Edge, DxtDecoder::Output::Rgba8, full.data(),
                            full.size());
    const int channels = block == DxtDecoder::Block::Dxt1Rgb ? 3 : 4;
    double squares = 0;
    int worst = 0;
    for (unsigned int t = 0; t < Edge * Edge; ++t) {
        int texel[4];
        widen(output, &out[t * DxtDecoder::PixelBytes(output)], texel);
        for (int c = 0; c < channels; ++c) {
            const int d = std::abs(texel[c] - full[4 * t + c]);
            squares += double(d) * d;
            worst = std::max(worst, d);
        }
    }
    state.counters["rms_error"] = std::sqrt(squares / (double(Edge) * Edge * channels));
    state.counters["max_error"] = worst;
    state.counters["bytes_per_texel"] = DxtDecoder::PixelBytes(output);
    state.counters["vs_dxt_memory"] = double(DxtDecoder::PixelBytes(output)) * 8 /
                                      (DxtDecoder::BlockBytes(block) == 8 ? 4 : 8);
}

// The yardstick: copying as many texels as full bytes, the least any decoder writes.
void BM_DxtDecodeYardstickCopy(benchmark::State& state)
{
    const Bytes in(size_t(Edge) * Edge * 4, 0x5A);
    Bytes out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Edge * Edge);
}

void decodeCases(benchmark::internal::Benchmark* b)
{
    using B = DxtDecoder::Block;
    using O = DxtDecoder::Output;
    const std::pair<B, O> cases[] = {
        {B::Dxt1Rgb, O::Rgb565},    {B::Dxt1Rgb, O::Rgba8},  {B::Dxt1Rgba, O::Rgba5551},
        {B::Dxt1Rgba, O::Rgba4444}, {B::Dxt1Rgba, O::Rgba8}, {B::Dxt3, O::Rgba4444},
        {B::Dxt3, O::Rgba8},        {B::Dxt5, O::Rgba4444},  {B::Dxt5, O::Rgba8},
    };
    for (const auto& c : cases)
        b->Args({static_cast<long>(c.first), static_cast<long>(c.second)});
}

} // namespace

// A map-like image: a smooth hill shade, flat fields with hard edges, and lines one pixel wide.
Bytes synthetic()
{
    Bytes out;
    for (unsigned int y = 0; y < Edge; ++y) {
        for (unsigned int x = 0; x < Edge; ++x) {
            const double shade = 0.55 + 0.35 * std::sin(x * 0.013 + std::cos(y * 0.021) * 2.0);
            int rgb[3] = {static_cast<int>(200 * shade), static_cast<int>(190 * shade), static_cast<int>(160 * shade)};
            if ((x / 48 + 2 * (y / 40)) % 7 == 0)
                rgb[0] = 190, rgb[1] = 60, rgb[2] = 40;
            if (x % 64 == 17 || y % 53 == 9 || (x + y) % 97 == 0)
                rgb[0] = rgb[1] = rgb[2] = 250;
            out.insert(out.end(), {static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                                   static_cast<unsigned char>(rgb[2]), 255});
        }
    }
    return out;
}

// Root mean square error of a DXT1 file's colours against the box-filtered levels of image, for
// level 0 and for all levels (each pixel weighing alike).
void encodingError(const Bytes& file, const Bytes& image, double& top, double& all)
{
    const auto chain = DdsWriter::MipChain(image, Edge, Edge);
    std::size_t offset = tamov::DdsDecoder::HeaderSize;
    double squares = 0, count = 0;
    top = all = 0;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const auto& level = chain[k];
        const std::size_t size = tamov::DdsDecoder::LevelSize(level.width, level.height, 4, 4);
        Bytes decoded(DxtDecoder::DecodedSize(level.width, level.height, DxtDecoder::Output::Rgba8));
        if (offset + size > file.size() ||
            !DxtDecoder::DecodeLevel(DxtDecoder::Block::Dxt1Rgb, &file[offset], size, level.width, level.height,
                                     DxtDecoder::Output::Rgba8, decoded.data(), decoded.size()))
            return;
        offset += size;
        double levelSquares = 0;
        for (std::size_t p = 0; p < std::size_t(level.width) * level.height; ++p)
            for (int c = 0; c < 3; ++c) {
                const double d = double(decoded[4 * p + c]) - level.rgba[4 * p + c];
                levelSquares += d * d;
            }
        const double texels = 3.0 * level.width * level.height;
        if (k == 0)
            top = std::sqrt(levelSquares / texels);
        squares += levelSquares;
        count += texels;
    }
    all = std::sqrt(squares / count);
}

// Encodes image as a DXT1 file with all its levels and the effort; range(0) the effort, range(1)
// the image (0 photo-like, 1 map-like). x_refined: time over the high-quality mode on every level
// (the encoder before), rms_top and rms_all the error against the source in steps of 255 (level 0,
// every level), with their ratios to that of the high-quality mode.
void BM_DxtEncode(benchmark::State& state)
{
    const auto effort = static_cast<DdsWriter::Effort>(state.range(0));
    const Bytes image = state.range(1) ? synthetic() : photo();
    using Clock = std::chrono::steady_clock;
    // The yardstick right after each encoding, so that both see the same load of the machine.
    double seconds = 0, yardstick = 0;
    Bytes file, refined;
    for (auto _ : state) {
        auto start = Clock::now();
        file = DdsWriter::Encode(DdsWriter::Dxt1, Edge, Edge, {image}, 0, effort);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(file.data());
        state.PauseTiming();
        start = Clock::now();
        refined = DdsWriter::Encode(DdsWriter::Dxt1, Edge, Edge, {image}, 0, DdsWriter::Effort::Refined);
        yardstick += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(refined.data());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Edge * Edge);

    double top = 0, all = 0, refinedTop = 0, refinedAll = 0;
    encodingError(file, image, top, all);
    encodingError(refined, image, refinedTop, refinedAll);
    state.counters["x_refined"] = yardstick > 0 ? seconds / yardstick : 0.0;
    state.counters["rms_top"] = top;
    state.counters["rms_all"] = all;
    state.counters["psnr_top"] = top > 0 ? 20.0 * std::log10(255.0 / top) : 0.0;
    state.counters["rms_top_x_refined"] = refinedTop > 0 ? top / refinedTop : 0.0;
    state.counters["rms_all_x_refined"] = refinedAll > 0 ? all / refinedAll : 0.0;
}

BENCHMARK(BM_DxtDecodeYardstickCopy);
BENCHMARK(BM_DxtDecode)->Apply(decodeCases)->ArgNames({"block", "output"});
BENCHMARK(BM_DxtEncode)
    ->ArgsProduct({{static_cast<long>(DdsWriter::Effort::Quick), static_cast<long>(DdsWriter::Effort::RefinedTop),
                    static_cast<long>(DdsWriter::Effort::Refined), static_cast<long>(DdsWriter::Effort::RangeFit)},
                   {0, 1}})
    ->ArgNames({"effort", "image"})
    ->Unit(benchmark::kMillisecond);

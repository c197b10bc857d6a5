// JsonNode::Read against RapidJSON's DOM parser on two generated documents of a few megabytes:
// one shaped like a scenario description (long arrays of camera samples), one like a tile's
// annotation file (many small objects with HTML strings). Each iteration reads the same text with
// both, so the ratio of throughputs (ours / RapidJSON) comes from one run on one machine.
#include "core/json/JsonNode.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <time.h>

namespace {

// Processor time of this thread: the machine is shared, and wall time would count the others.
double threadSeconds()
{
    timespec now{};
    // CLOCK_THREAD_CPUTIME_ID counts only the processor time spent by the calling thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Only raw engine outputs: the standard distributions differ between library implementations.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}

    // The raw engine output lies in [0, 2^32 - 1], so dividing by 2^32 gives [0, 1) and the result
    // lies in [low, high); for example, uniform(0.2, 1.0) at a raw value of 2^31 gives 0.6.
    double uniform(double low, double high) { return low + (high - low) * (m_random() / 4294967296.0); }
    // bound must be nonzero, because it is used as a divisor.
    unsigned below(unsigned bound) { return static_cast<unsigned>(m_random() % bound); }

private:
    std::mt19937 m_random;
};

// format must consume exactly one double; 48 bytes hold even a %.17g number with an exponent, and
// snprintf truncates anything longer.
void appendNumber(std::string& text, const char* format, double value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    text += buffer;
}

// Appends one overlay object. A caption adds timing and transition fields and an HTML string; a
// watermark adds the logo's image fields instead.
void appendOverlay(std::string& text, Generator& random, bool caption)
{
    text += "{\"anchor\": \"bottomLeft\", \"opacity\": ";
    appendNumber(text, "%.2f", random.uniform(0.2, 1.0));
    text += ", \"size\": {\"X\": ";
    appendNumber(text, "%.4f", random.uniform(0.05, 0.5));
    text += ", \"Y\": ";
    appendNumber(text, "%.4f", random.uniform(0.05, 0.5));
    text += "}, \"position\": {\"X\": 0.02, \"Y\": 0.95}";
    if (caption) {
        text += ", \"startTime\": ";
        appendNumber(text, "%.1f", random.uniform(0, 60));
        text += ", \"duration\": 4.5, \"inTransition\": \"fade\", \"inTransitionTime\": 0.5, "
                "\"outTransition\": \"fade\", \"outTransitionTime\": 0.75, \"htmlContent\": "
                "\"<div class=\\\"caption\\\"><b>Neubau \\u00d6stliche Ringstra\\u00dfe</b><br/>"
                "Bauabschnitt 2 \\u2013 Fertigstellung 2026</div>\"";
    } else {
        text += ", \"name\": \"logo\", \"imagePath\": \"images/logo.png\", \"originalSize\": "
                "{\"X\": 512, \"Y\": 128}, \"active\": true";
    }
    text += "}";
}

std::string scenarioDocument()
{
    Generator random(1234);
    std::string text =
        "{\"version\": 2, \"cs\": \"UTM32N\", \"revGuid\": \"5f0c2e7a-91b4-4c1e-a8d2-07f3b9e6c410\", "
        "\"origin\": {\"X\": 565000.0, \"Y\": 5933000.0, \"Z\": 0.0}, \"terrainLock\": 1, "
        "\"homePosition\": {\"camPosition\": {\"X\": 1200.5, \"Y\": -830.25, \"Z\": 410.0}, "
        "\"camLookAt\": {\"X\": 1500.0, \"Y\": 200.0, \"Z\": 12.5}}, "
        "\"layers\": {\"ground\": \"Gel\\u00e4nde\", \"buildings\": \"Geb\\u00e4ude\", \"poi\": \"POI\"}, "
        "\"tiling\": {\"size\": 250, \"min\": {\"x\": -4000, \"y\": -4000}, "
        "\"max\": {\"x\": 4000, \"y\": 4000}, \"layers\": {";
    const char* layers[] = {"ground", "buildings", "poi"};
    // Three layers, each with 1024 tiles of two numbers, give 2048 numbers per array.
    for (int layer = 0; layer < 3; ++layer) {
        text += layer ? ", \"" : "\"";
        text += layers[layer];
        text += "\": [";
        for (int tile = 0; tile < 32 * 32; ++tile) {
            if (tile)
                text += ", ";
            const double low = random.uniform(-5, 40);
            appendNumber(text, "%.3f", low);
            text += ", ";
            appendNumber(text, "%.3f", low + random.uniform(0, 120));
        }
        text += "]";
    }
    text += "}}, \"showMotion\": [";
    for (int sequence = 0; sequence < 10; ++sequence) {
        // The separator is written only before elements after the first, so no array ends with a
        // trailing comma.
        text += sequence ? ", " : "";
        text += "{\"keyFramePreview\": \"previews/seq" + std::to_string(sequence) + ".jpg\", \"label\": \"Rundflug " +
                std::to_string(sequence) + "\", \"isAutoPlay\": " + (sequence == 0 ? "true" : "false") +
                ", \"shots\": [";
        for (int shot = 0; shot < 6; ++shot) {
            text += shot ? ", " : "";
            text += "{\"keyFramePreview\": \"previews/shot" + std::to_string(shot) +
                    ".jpg\", \"label\": \"Shot\", \"samplingRate\": 0.04, \"samples\": [";
            double x = random.uniform(-3000, 3000), y = random.uniform(-3000, 3000), z = random.uniform(50, 600);
            // The random walk gives 10 sequences x 6 shots x 700 samples x 10 numbers, 420,000
            // numbers, which makes up most of the document.
            for (int sample = 0; sample < 700; ++sample) {
                x += random.uniform(-2, 2);
                y += random.uniform(-2, 2);
                z += random.uniform(-0.5, 0.5);
                text += sample ? ", " : "";
                appendNumber(text, "%.10g", x);
                text += ", ";
                appendNumber(text, "%.10g", y);
                text += ", ";
                appendNumber(text, "%.10g", z);
                for (int i = 0; i < 3; ++i) {
                    text += ", ";
                    // %.17g writes every double at full precision, so these are long mantissas
                    // that exercise number parsing.
                    appendNumber(text, "%.17g", random.uniform(-1, 1) * (i == 2 ? 1.0 : 0.05));
                }
                for (int i = 0; i < 3; ++i) {
                    text += ", ";
                    appendNumber(text, "%.10g", random.uniform(-3000, 3000));
                }
                text += ", ";
                text += std::to_string(static_cast<int>(random.below(256)) << 24);
            }
            text += "]}";
        }
        text += "], \"captions\": [";
        for (int caption = 0; caption < 8; ++caption) {
            text += caption ? ", " : "";
            appendOverlay(text, random, true);
        }
        text += "]}";
    }
    text += "], \"watermarks\": [";
    for (int watermark = 0; watermark < 4; ++watermark) {
        text += watermark ? ", " : "";
        appendOverlay(text, random, false);
    }
    text += "], \"watermarksVisibilityOverride\": true}";
    return text;
}

std::string annotationDocument()
{
    Generator random(5678);
    const char* streets[] = {"Hauptstra\\u00dfe", "Am M\\u00fchlbach",     "Caf\xC3\xA9 du Parc",
                             "\xC3\x98stergade",  "Rue de l'\\u00c9glise", "\xE5\x8C\x97\xE4\xBA\xAC\xE8\xB7\xAF"};
    std::string text = "{\"Annotations\": [\n";
    for (int i = 0; i < 16000; ++i) {
        text += i ? ",\n" : "";
        text += "  {\"ClassID\": " + std::to_string(1 + random.below(40)) +
                ", \"FeatureID\": " + std::to_string(100000000000ll + random.below(1000000000)) + ", \"Position\": [";
        appendNumber(text, "%.3f", random.uniform(-4000, 4000));
        text += ", ";
        appendNumber(text, "%.3f", random.uniform(-4000, 4000));
        text += ", ";
        appendNumber(text, "%.3f", random.uniform(0, 200));
        text += "], \"Content\": \"<div class=\\\"annotation\\\">\\n  <h3>";
        text += streets[random.below(6)];
        text += " " + std::to_string(1 + random.below(200)) + "</h3>\\n  <p>Baujahr " +
                std::to_string(1850 + random.below(170)) + ", H\\u00f6he " + std::to_string(random.below(80)) +
                " m<br/>Nutzung: Wohnen \\/ Gewerbe \\u2013 \\\"Bestand\\\"</p>\\n  "
                "<a href=\\\"details.html?id=" +
                std::to_string(i) + "\\\">Details \\u00bb</a>\\n</div>\"";
        text += ", \"Proximity\": ";
        appendNumber(text, "%.1f", random.uniform(100, 2000));
        text += "}";
    }
    text += "\n]}\n";
    return text;
}

const std::string& document(int which)
{
    // Both documents are generated on the first call, which BM_JsonRead makes before its timed
    // loop, so generation is never timed.
    static const std::string documents[2] = {scenarioDocument(), annotationDocument()};
    return documents[which];
}

void BM_JsonRead(benchmark::State& state, int which)
{
    const std::string& text = document(which);
    // The stream holds its own copy of the text. Each iteration calls clear() to drop the
    // end-of-file state left by the previous read, so that seekg(0) can rewind.
    std::istringstream in(text);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        const double start = threadSeconds();
        {
            const tamov::JsonNode node = tamov::JsonNode::Read(in);
            if (!node.isValid())
                state.SkipWithError("JsonNode::Read failed");
            benchmark::DoNotOptimize(&node);
        }
        const double middle = threadSeconds();
        {
            rapidjson::Document dom;
            // RapidJSON parses the string in memory, while JsonNode::Read reads through the
            // istream.
            dom.Parse(text.data(), text.size());
            if (dom.HasParseError())
                state.SkipWithError("rapidjson failed");
            benchmark::DoNotOptimize(&dom);
        }
        const double end = threadSeconds();
        const double oursSeconds = middle - start;
        ours += oursSeconds;
        theirs += end - middle;
        // The manual time, and with it the reported bytes per second, covers only JsonNode::Read;
        // RapidJSON's figures appear only as counters.
        state.SetIterationTime(oursSeconds);
    }
    const double bytes = static_cast<double>(text.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["rapidjson_MB/s"] = bytes / theirs / 1e6;
    // Seconds theirs over ours equals the throughput ours over theirs: for example, 20 ms ours and
    // 10 ms theirs gives 0.5.
    state.counters["ratio"] = theirs / ours; // throughput ours / RapidJSON's
}

// The captured 0 selects the scenario document and 1 the annotation document.
BENCHMARK_CAPTURE(BM_JsonRead, scenario, 0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JsonRead, annotations, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

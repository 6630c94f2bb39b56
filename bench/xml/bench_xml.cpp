// Loading and saving a document of about 100,000 elements (~20 MB), against expat alone as the floor.

#include "KovXmlDocument.h"
#include "KovXmlNode.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>
#include <wx/stream.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

const std::string& Document() {
  static const std::string bytes = [] {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<list>\n";
    out.reserve(21u << 20);
    for (int i = 0; i < 100000; ++i) {
      const std::string n = std::to_string(i);
      out += "  <entry id=\"" + n + "\" name=\"Entry " + n + "\" type=\"string\">";
      out += "Media Glossy Photo Paper 260 g/m\xC2\xB2 &amp; more, r\xC3\xA9solution 1440 dpi, ";
      out += "print mode \xE2\x80\x9C" "bidirectional\xE2\x80\x9D" ", ink CMYKLcLm, profile ";
      out += n;
      out += "</entry>\n";
      if (i % 10 == 0) out += "  <!-- group " + n + " -->\n";
    }
    out += "</list>\n";
    return out;
  }();
  return bytes;
}

void RawExpat() {
  const std::string& bytes = Document();
  XML_Parser parser = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok) std::abort();
}

void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}
void XMLCALL NoComment(void*, const XML_Char*) {}

// Expat with the loader's handlers registered but empty, fed in the loader's 1024-byte chunks: the part
// of a load that is expat's own work once it reports every event. With a start handler expat also
// stores each element's attributes, and with a character-data handler it delivers text in pieces.
void ExpatWithHandlers() {
  const std::string& bytes = Document();
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(parser, &NoStart, &NoEnd);
  XML_SetCharacterDataHandler(parser, &NoText);
  XML_SetCommentHandler(parser, &NoComment);
  XML_SetDefaultHandlerExpand(parser, &NoText);
  bool ok = true;
  for (size_t at = 0;; at += 1024) {
    const size_t length = std::min<size_t>(1024, bytes.size() - at);
    const bool final = length < 1024;
    ok = XML_Parse(parser, bytes.data() + at, static_cast<int>(length), final ? 1 : 0) == XML_STATUS_OK;
    if (!ok || final) break;
  }
  XML_ParserFree(parser);
  if (!ok) std::abort();
}

void Load(KovXmlDocument& doc) {
  const std::string& bytes = Document();
  if (!doc.LoadFromBytes(bytes.data(), bytes.size())) std::abort();
}

// Counts what it is given and keeps nothing.
class NullOutputStream : public wxOutputStream {
 protected:
  size_t OnSysWrite(const void*, size_t size) override { return size; }
};

void BM_RawExpat(benchmark::State& state) {
  for (auto _ : state) RawExpat();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

void BM_ExpatWithHandlers(benchmark::State& state) {
  for (auto _ : state) ExpatWithHandlers();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

void BM_LoadFromBytes(benchmark::State& state) {
  for (auto _ : state) {
    KovXmlDocument* doc = new KovXmlDocument();
    Load(*doc);
    state.PauseTiming();
    delete doc;
    malloc_trim(0);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

void BM_Free(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    KovXmlDocument* doc = new KovXmlDocument();
    Load(*doc);
    state.ResumeTiming();
    delete doc;
  }
}

void BM_SaveToNullStream(benchmark::State& state) {
  KovXmlDocument doc;
  Load(doc);
  for (auto _ : state) {
    NullOutputStream out;
    if (!doc.Save(out)) std::abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatWithHandlers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Free)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToNullStream)->Unit(benchmark::kMillisecond);

template <typename F>
double BestMs(F f, int runs) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("document: %zu bytes, 100000 elements\n", Document().size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Each load is timed on its own; the tree is freed outside the timing and timed separately. glibc
  // defers merging freed blocks until a later large request, which would bill the next load for this
  // free: malloc_trim does that work here, inside the free's time.
  // The benchmarks above may leave freed but untrimmed blocks behind; without a trim first, the first load
  // here would find its pages already mapped and be the only one timed without page faults.
  malloc_trim(0);
  double best = 1e300, bestFree = 1e300;
  for (int i = 0; i < 7; ++i) {
    KovXmlDocument* doc = new KovXmlDocument();
    const auto start = std::chrono::steady_clock::now();
    Load(*doc);
    const auto loaded = std::chrono::steady_clock::now();
    delete doc;
    malloc_trim(0);
    const auto freed = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(loaded - start).count());
    bestFree = std::min(bestFree, std::chrono::duration<double, std::milli>(freed - loaded).count());
  }
  const double raw = BestMs(RawExpat, 7);
  const double handlers = BestMs(ExpatWithHandlers, 7);
  std::printf("best of 7: raw expat %.1f ms, expat with empty handlers %.1f ms, load %.1f ms, free %.1f ms; "
              "load / raw expat = %.2f, load / expat with empty handlers = %.2f\n",
              raw, handlers, best, bestFree, best / raw, best / handlers);
  return 0;
}

// Long recordings replayed from their files (keyframe_stream.h): what loading
// an hour recorded at 1000 Hz takes, how long a jump to a later time
// (--from) takes, and a pose call's worst time while a block is read, beside
// the same rows held in memory as a recording of at most 16 MiB is.
//   Scene/long_replay/load_<size>          heap peak and time of the load
//   Scene/long_replay/held_rows_<size>     the rows held, as before
//   Scene/long_replay/jump                 one frame at a time far from the last
//   Scene/long_replay/frames_at_1000Hz     frames 1 ms apart through the file:
//     worst_us over all calls, worst_reading_us and mean_reading_us over those
//     that read a block
//   Scene/long_replay/looped_loss/<spans>  a pose's validity in a looped
//     hour whose #lost marks give that many spans, through the engine's call
#include "heap_meter.h"

#include <recording_format/keyframe_format.h>
#include <simvr_scene/keyframe_csv.h>
#include <simvr_scene/keyframe_stream.h>
#include <simvr_scene/prepared_device.h>
#include <simvr_scene/scene_engine.h>
#include <simvr_scene/scene_files.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace halvex_bench {
namespace {

namespace fs = std::filesystem;
constexpr double kMiB = 1024.0 * 1024.0;

struct LongFiles {
  fs::path directory;
  fs::path hourScene;  // an hour of three devices at 1000 Hz
  fs::path hourCsv;
  fs::path mediumScene;  // 120 MB of the same
  fs::path mediumCsv;
};
LongFiles files;

// A headset and two controllers, as the monitor writes them.
void writeRecording(const fs::path &csv, const fs::path &scene, double seconds) {
  std::ofstream out(csv, std::ios::binary);
  std::string text = std::string(keyframe_format::kHeader) + "\n";
  const auto frames = static_cast<uint64_t>(seconds * 1000.0);
  for (uint64_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / 1000.0;
    for (uint32_t device : {0u, 3u, 4u}) {
      const double a = t * 0.7 + device;
      keyframe_format::appendRow(
          text,
          {t, device, static_cast<float>(0.5 * std::cos(a)),
           static_cast<float>(1.0 + 0.2 * std::sin(1.3 * a)), static_cast<float>(0.5 * std::sin(a)),
           static_cast<float>(std::cos(a / 2)), 0.0, static_cast<float>(std::sin(a / 2)), 0.0});
    }
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
  std::string json = R"({"devices": [)";
  for (uint32_t device : {0u, 3u, 4u}) {
    json += (device > 0 ? ", " : "") + std::string(R"({"index": )") + std::to_string(device) +
            R"(, "class": "generic_tracker", "motion": {"type": "keyframes", "file": ")" +
            csv.filename().string() + R"(", "device": )" + std::to_string(device) +
            R"(, "shift": false}})";
  }
  std::ofstream(scene) << json << "]}";
}

void load(benchmark::State &state, const fs::path *scene) {
  double peak = 0.0;
  for (auto _ : state) {
    const size_t before = heap_meter::liveBytes();
    heap_meter::restartPeak();
    simvr::scene::ParseResult loaded = simvr::scene::loadSceneFile(scene->string());
    if (!loaded.scene) state.SkipWithError(loaded.error.c_str());
    peak += static_cast<double>(heap_meter::peakBytes() - before) / kMiB;
  }
  state.counters["heap_peak_MiB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
  state.counters["file_MiB"] =
      static_cast<double>(fs::file_size(fs::path(*scene).replace_extension(".csv"))) / kMiB;
}

// The rows held, as every keyframe file was before: read piece by piece.
void heldRows(benchmark::State &state, const fs::path *csv) {
  double peak = 0.0;
  for (auto _ : state) {
    const size_t before = heap_meter::liveBytes();
    heap_meter::restartPeak();
    simvr::scene::Recording recording;
    simvr::scene::RecordingReader reader(recording);
    std::string error;
    const bool read =
        simvr::scene::readFilePieces(
            csv->string(), SIZE_MAX,
            [&reader](std::string_view piece, std::string &why) { return reader.take(piece, why); },
            error) &&
        reader.finish(error);
    if (!read) state.SkipWithError(error.c_str());
    peak += static_cast<double>(heap_meter::peakBytes() - before) / kMiB;
  }
  state.counters["heap_peak_MiB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
}

std::unique_ptr<simvr::scene::SceneEngine> hourEngine() {
  simvr::scene::ParseResult loaded = simvr::scene::loadSceneFile(files.hourScene.string());
  if (!loaded.scene) return nullptr;
  return std::make_unique<simvr::scene::SceneEngine>(std::move(*loaded.scene));
}

// A frame at a time far from the one before, as a replay that starts later
// on (--from) shows its first frame.
void jump(benchmark::State &state) {
  const std::unique_ptr<simvr::scene::SceneEngine> engine = hourEngine();
  uint64_t x = 88172645463325252ull;
  for (auto _ : state) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    benchmark::DoNotOptimize(engine->frameAt(static_cast<double>(x % 3600000) / 1000.0));
  }
}

void framesAt1000Hz(benchmark::State &state) {
  const std::unique_ptr<simvr::scene::SceneEngine> engine = hourEngine();
  simvr::scene::ParseResult probe = simvr::scene::loadSceneFile(files.hourScene.string());
  double t = 0.0;
  double worst = 0.0;
  double worstReading = 0.0;
  double readingTotal = 0.0;
  uint64_t readingCalls = 0;
  // Blocks read show as a call that took longer; the stream counts them.
  const std::shared_ptr<simvr::scene::KeyframeStream> stream =
      std::get<simvr::scene::KeyframeMotion>(probe.scene->devices[0].motion.path).stream;
  simvr::scene::SceneEngine counted(std::move(*probe.scene));
  for (auto _ : state) {
    const uint64_t reads = stream->blockReads();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(counted.frameAt(t));
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, us);
    if (stream->blockReads() != reads) {
      worstReading = std::max(worstReading, us);
      readingTotal += us;
      ++readingCalls;
    }
    t += 0.001;
    if (t >= 3600.0) t = 0.0;
  }
  (void)engine;
  state.counters["worst_us"] = worst;
  state.counters["worst_reading_us"] = worstReading;
  state.counters["mean_reading_us"] = readingCalls == 0 ? 0.0 : readingTotal / readingCalls;
  state.counters["reading_calls"] = static_cast<double>(readingCalls);
}

// A looped hour's spans of pose loss as a recording's marks give them
// (keyframe_csv.h addRecordedLoss: each repeats with the hour), evenly spread,
// asked at moments 1 ms apart in a later loop.
void loopedLoss(benchmark::State &state) {
  const auto spans = static_cast<size_t>(state.range(0));
  std::vector<simvr::scene::LostInterval> lost;
  for (size_t i = 0; i < spans; ++i) {
    const double from = 3600.0 * static_cast<double>(i) / static_cast<double>(spans);
    lost.push_back({from, from + 1800.0 / static_cast<double>(spans), 3600.0});
  }
  const simvr::scene::PreparedPoseLoss prepared = simvr::scene::prepare(lost);
  size_t hint = 0;
  double t = 3600.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(simvr::scene::poseValidAt(prepared, t, hint));
    t += 0.001;
  }
}

void registerAll() {
  benchmark::RegisterBenchmark("Scene/long_replay/load_120MB", load, &files.mediumScene)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("Scene/long_replay/held_rows_120MB", heldRows, &files.mediumCsv)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("Scene/long_replay/load_hour_1000Hz", load, &files.hourScene)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("Scene/long_replay/held_rows_hour_1000Hz", heldRows, &files.hourCsv)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("Scene/long_replay/jump", jump)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Scene/long_replay/frames_at_1000Hz", framesAt1000Hz)
      ->Iterations(2000000);
  benchmark::RegisterBenchmark("Scene/long_replay/looped_loss", loopedLoss)
      ->Arg(60)
      ->Arg(100000)
      ->Arg(1048576);
}

}  // namespace
}  // namespace halvex_bench

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  halvex_bench::files.directory =
      fs::temp_directory_path() / ("halvex-long-replay-" + std::to_string(::getpid()));
  fs::create_directories(halvex_bench::files.directory);
  auto &f = halvex_bench::files;
  f.hourCsv = f.directory / "hour.csv";
  f.hourScene = f.directory / "hour.json";
  f.mediumCsv = f.directory / "medium.csv";
  f.mediumScene = f.directory / "medium.json";
  std::fprintf(stderr, "writing an hour at 1000 Hz and 120 MB of it in %s\n",
               f.directory.string().c_str());
  halvex_bench::writeRecording(f.hourCsv, f.hourScene, 3600.0);
  halvex_bench::writeRecording(f.mediumCsv, f.mediumScene, 505.0);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    fs::remove_all(f.directory);
    return 1;
  }
  halvex_bench::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(f.directory);
  return 0;
}

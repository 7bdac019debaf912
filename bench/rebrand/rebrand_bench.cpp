// Times `velmora rebrand`, `batch` and `list` against the floor of the same work done by qpdf and md5sum, in
// the same run, and prints minimum / median / maximum of every figure over the rounds.
//
//   bench_rebrand [--rounds N] [--only pages,variables,small,batch,list] [--pages 300,1000,2000]
//                 [--batch-pages N] [--list-mib N] [--order key|page] [--velmora PATH] [--keep]
//
// Packages list their variables by key, each key's pages in order (as velmora package writes them), or with
// --order page page by page.
//
// pages:     documents of each page count (uncompressed and compressed contents, one to three tagged texts
//            a page, a link every tenth page), every variable rebranded, against `qpdf in out`; time and
//            peak memory, their ratios, and the cost per page.
// variables: one document of 1000 pages with 0, 1, 10, 100 and 1000 of its variables; cost per variable.
// small:     a 3-page document with 15 variables against qpdf.
// batch:     `velmora batch` with 64 rows at --jobs 1 and --jobs 8; speed-up per core, beside the machine's
//            ceiling: the same rows as 64 separate `velmora rebrand` processes, 8 at a time against 1.
// list:      `velmora list` on a package whose file.dat has --list-mib MiB (default 1024) against md5sum.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/rebrand/bench_document.h"
#include "bench/rebrand/bench_package.h"
#include "bench/rebrand/child_measure.h"
#include "bench/rebrand/figures.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Options {
    int rounds = 5;
    std::set<std::string> only;
    std::vector<int> pages{300, 1000, 2000};
    int batchPages = 100;
    int listMiB = 1024;
    std::string velmora;
    bool keep = false;
    RecordOrder order = RecordOrder::ByKey;

    bool Wants(const std::string& part) const { return only.empty() || only.count(part) > 0; }
};

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--rounds") {
            options.rounds = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--only") {
            for (const std::string& part : SplitCommas(value())) options.only.insert(part);
        } else if (arg == "--pages") {
            options.pages.clear();
            for (const std::string& part : SplitCommas(value()))
                options.pages.push_back(std::atoi(part.c_str()));
        } else if (arg == "--batch-pages") {
            options.batchPages = std::atoi(value().c_str());
        } else if (arg == "--list-mib") {
            options.listMiB = std::atoi(value().c_str());
        } else if (arg == "--velmora") {
            options.velmora = value();
        } else if (arg == "--order") {
            const std::string order = value();
            if (order != "key" && order != "page") throw std::runtime_error("--order takes key or page");
            options.order = order == "key" ? RecordOrder::ByKey : RecordOrder::ByPage;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--help") {
            std::printf(
                "bench_rebrand [--rounds N] [--only small,pages,variables,batch,list] [--pages "
                "300,1000,2000]\n"
                "              [--batch-pages N] [--list-mib N] [--order key|page] [--velmora PATH] "
                "[--keep]\n");
            std::exit(0);
        } else {
            throw std::runtime_error("unknown option " + arg +
                                     " (see the comment at the top of rebrand_bench.cpp)");
        }
    }
    if (options.velmora.empty())
        options.velmora = (fs::read_symlink("/proc/self/exe").parent_path() / "velmora").string();
    if (!fs::exists(options.velmora)) throw std::runtime_error("no velmora at " + options.velmora);
    return options;
}

// The rounds of two commands, alternating which goes first so that neither always meets a warm cache.
struct Pair {
    std::vector<double> seconds[2];
    std::vector<double> peakMiB[2];
};

Pair MeasurePair(int rounds, const std::vector<std::string>& first, const std::vector<std::string>& second,
                 const std::vector<int>& secondOk = {0}) {
    Pair pair;
    MeasureOk(first);  // warm-up: caches, fontconfig, the page cache
    MeasureOk(second, secondOk);
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int which = (round % 2 == 0) ? k : 1 - k;
            const ChildRun run = which == 0 ? MeasureOk(first) : MeasureOk(second, secondOk);
            pair.seconds[which].push_back(run.seconds);
            pair.peakMiB[which].push_back(run.peakMiB);
        }
    }
    return pair;
}

std::vector<std::string> Rebrand(const Options& options, const fs::path& package, const fs::path& output) {
    return {options.velmora, "rebrand", "--package", package.string(), "--output", output.string()};
}
// qpdf exits 3 when it repaired something with warnings; our documents give none, but it is no failure.
std::vector<std::string> QpdfCopy(const fs::path& input, const fs::path& output) {
    return {"qpdf", input.string(), output.string()};
}

int CountRecords(const fs::path& package) {
    std::ifstream in(package / "variables.dat");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines - 1;  // the digest line
}

void PrintPairHeader() {
    std::printf("  %-28s %-26s %-26s %-20s %-16s %s\n", "", "rebrand s (min/med/max)", "qpdf s (min/med/max)",
                "ratio (min/med/max)", "peak MiB r / q", "memory ratio (med)");
}

void PrintPair(const std::string& label, const Pair& pair) {
    const Spread rebrand = SpreadOf(pair.seconds[0]), qpdf = SpreadOf(pair.seconds[1]);
    const Spread ratio = SpreadOf(Ratios(pair.seconds[0], pair.seconds[1]));
    const Spread memory0 = SpreadOf(pair.peakMiB[0]), memory1 = SpreadOf(pair.peakMiB[1]);
    char line[512];
    std::snprintf(line, sizeof line, "  %-28s %-26s %-26s %-20s %6.1f / %-7.1f %.2f", label.c_str(),
                  Format(rebrand, "%.3f").c_str(), Format(qpdf, "%.3f").c_str(),
                  Format(ratio, "%.2f").c_str(), memory0.max, memory1.max, memory0.median / memory1.median);
    std::puts(line);
}

void BenchPages(const Options& options, const fs::path& scratch) {
    std::printf("\n== rebrand of every variable against qpdf copying the same file (load %s)\n",
                LoadAverage().c_str());
    PrintPairHeader();
    for (bool compressed : {false, true}) {
        struct Point {
            int pages;
            double median;
        };
        std::vector<Point> points;
        for (int pages : options.pages) {
            const fs::path folder = scratch / ("pages-" + std::to_string(pages) + (compressed ? "-z" : ""));
            fs::create_directories(folder);
            InChild([&] {
                const GeneratedDocument document =
                    MakeDocument({pages, compressed, 0}, folder / "source.pdf");
                WritePackage(folder / "source.pdf", document, kAllVariables, folder / "package",
                             options.order);
            });
            const int records = CountRecords(folder / "package");
            const Pair pair =
                MeasurePair(options.rounds, Rebrand(options, folder / "package", folder / "out.pdf"),
                            QpdfCopy(folder / "package" / "file.dat", folder / "qpdf.pdf"), {0, 3});
            PrintPair(std::to_string(pages) + " pages " + (compressed ? "compressed" : "plain") + ", " +
                          std::to_string(records) + " vars",
                      pair);
            points.push_back({pages, SpreadOf(pair.seconds[0]).median});
        }
        for (size_t i = 0; i < points.size(); ++i) {
            std::printf("  cost per page (%s): %d pages %.2f ms/page", compressed ? "compressed" : "plain",
                        points[i].pages, 1000 * points[i].median / points[i].pages);
            if (i > 0)
                std::printf(", marginal %.2f ms/page since %d pages",
                            1000 * (points[i].median - points[i - 1].median) /
                                (points[i].pages - points[i - 1].pages),
                            points[i - 1].pages);
            std::printf("\n");
        }
    }
}

void BenchVariables(const Options& options, const fs::path& scratch) {
    const int pages = 1000;
    std::printf("\n== cost per variable: %d plain pages, n of its tagged texts spread evenly (load %s)\n",
                pages, LoadAverage().c_str());
    const fs::path folder = scratch / "variables";
    fs::create_directories(folder);
    const std::vector<int> counts{0, 1, 10, 100, 1000};
    InChild([&] {
        const GeneratedDocument document = MakeDocument({pages, false, 0}, folder / "source.pdf");
        for (int count : counts)
            WritePackage(folder / "source.pdf", document, count,
                         folder / ("package-" + std::to_string(count)));
    });
    std::vector<double> medians;
    for (int count : counts) {
        const fs::path package = folder / ("package-" + std::to_string(count));
        const std::vector<std::string> argv = Rebrand(options, package, folder / "out.pdf");
        MeasureOk(argv);
        std::vector<double> seconds, peakMiB;
        for (int round = 0; round < options.rounds; ++round) {
            const ChildRun run = MeasureOk(argv);
            seconds.push_back(run.seconds);
            peakMiB.push_back(run.peakMiB);
        }
        const Spread spread = SpreadOf(seconds);
        medians.push_back(spread.median);
        // The peak with no variable is what the program, its libraries and the document take by themselves.
        std::printf("  %5d variables: %s s, peak %.1f MiB", count, Format(spread, "%.3f").c_str(),
                    SpreadOf(peakMiB).median);
        if (count > 0) {
            std::printf("   per variable %.3f ms", 1000 * (spread.median - medians.front()) / count);
            const size_t i = medians.size() - 1;
            if (i >= 2)
                std::printf(", marginal %.3f ms since %d",
                            1000 * (medians[i] - medians[i - 1]) / (count - counts[i - 1]), counts[i - 1]);
        }
        std::printf("\n");
    }
}

void BenchSmall(const Options& options, const fs::path& scratch) {
    std::printf("\n== 3 pages, 15 variables, against qpdf (load %s)\n", LoadAverage().c_str());
    PrintPairHeader();
    const fs::path folder = scratch / "small";
    fs::create_directories(folder);
    InChild([&] {
        const GeneratedDocument document = MakeDocument({3, false, 5}, folder / "source.pdf");
        WritePackage(folder / "source.pdf", document, 15, folder / "package", options.order);
    });
    const Pair pair = MeasurePair(options.rounds, Rebrand(options, folder / "package", folder / "out.pdf"),
                                  QpdfCopy(folder / "package" / "file.dat", folder / "qpdf.pdf"), {0, 3});
    PrintPair("3 pages, 15 vars", pair);
}

// The machine's own ceiling for the batch's work: the same rows as separate `velmora rebrand` processes,
// which share no memory, lock or allocator, 8 at a time against one at a time. On a shared or virtual machine
// 8 processes run slower each than one alone; the batch cannot scale better than this.
std::vector<std::vector<std::string>> SeparateRebrands(const Options& options, const fs::path& folder,
                                                       const std::vector<std::string>& keys,
                                                       const std::vector<std::vector<std::string>>& rows,
                                                       const fs::path& outputDir) {
    fs::create_directories(outputDir);
    std::vector<std::vector<std::string>> commands;
    for (size_t row = 0; row < rows.size(); ++row) {
        std::vector<std::string> argv =
            Rebrand(options, folder / "package", outputDir / ("row-" + std::to_string(row + 1) + ".pdf"));
        for (size_t k = 0; k < keys.size(); ++k) {
            argv.push_back("--set");
            argv.push_back(keys[k] + "=" + rows[row][k]);
        }
        commands.push_back(std::move(argv));
    }
    return commands;
}

void BenchBatch(const Options& options, const fs::path& scratch) {
    const int rows = 64;
    std::printf(
        "\n== batch of %d rows, %d compressed pages each, --jobs 1 against --jobs 8 (load %s, %ld "
        "processors)\n",
        rows, options.batchPages, LoadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    const fs::path folder = scratch / "batch";
    fs::create_directories(folder);
    InChild([&] {
        const GeneratedDocument document = MakeDocument({options.batchPages, true, 0}, folder / "source.pdf");
        WritePackage(folder / "source.pdf", document, kAllVariables, folder / "package", options.order);
    });
    const std::vector<std::string> keys{"Olivia Brandt", "Brightfield Media", "VENDOR123"};
    std::vector<std::vector<std::string>> values;
    for (int row = 1; row <= rows; ++row)
        values.push_back(
            {"Reader " + std::to_string(row), "Company " + std::to_string(row), "ID" + std::to_string(row)});
    {
        std::ofstream csv(folder / "values.csv");
        csv << keys[0] << "," << keys[1] << "," << keys[2] << "\n";
        for (const std::vector<std::string>& row : values)
            csv << row[0] << "," << row[1] << "," << row[2] << "\n";
    }
    auto batch = [&](int jobs) {
        return std::vector<std::string>{options.velmora, "batch",
                                        "--package",     (folder / "package").string(),
                                        "--values",      (folder / "values.csv").string(),
                                        "--output-dir",  (folder / ("out-" + std::to_string(jobs))).string(),
                                        "--jobs",        std::to_string(jobs)};
    };
    const auto separate = [&](int atOnce) {
        return SeparateRebrands(options, folder, keys, values,
                                folder / ("separate-" + std::to_string(atOnce)));
    };
    const std::vector<std::vector<std::string>> separate1 = separate(1), separate8 = separate(8);

    // Each round runs the four in turn, starting at a different one, so that all see the same machine.
    std::vector<double> seconds[4], cpuSeconds[4], peakMiB[2];
    const auto runOne = [&](int which, bool keep) {
        double taken = 0, cpu = 0;
        if (which < 2) {
            const ChildRun run = MeasureOk(batch(which == 0 ? 1 : 8));
            taken = run.seconds;
            cpu = run.cpuSeconds;
            if (keep) peakMiB[which].push_back(run.peakMiB);
        } else {
            const PoolRun run = RunAtOnce(which == 2 ? separate1 : separate8, which == 2 ? 1 : 8);
            taken = run.seconds;
            cpu = run.cpuSeconds;
        }
        if (keep) {
            seconds[which].push_back(taken);
            cpuSeconds[which].push_back(cpu);
        }
    };
    for (int which = 0; which < 4; ++which) runOne(which, false);  // warm-up
    for (int round = 0; round < options.rounds; ++round)
        for (int k = 0; k < 4; ++k) runOne((round + k) % 4, true);

    // Ratios over the 8 processors: the speed-up per core (time at 1 job over time at 8), and the share of
    // them a run kept busy (its processor time over its time).
    const auto perProcessor = [](const std::vector<double>& numerators,
                                 const std::vector<double>& denominators) {
        std::vector<double> ratios = Ratios(numerators, denominators);
        for (double& ratio : ratios) ratio /= 8;
        return ratios;
    };
    // Where a shortfall comes from: processor time the same work takes more at 8 (the machine's shared
    // caches and cores, contention), and the share of 8 processors the run kept busy (serial start, the last
    // rows' tail, waiting).
    const std::vector<double> batchPerCore = perProcessor(seconds[0], seconds[1]);
    const std::vector<double> ceiling = perProcessor(seconds[2], seconds[3]);
    std::printf("  --jobs 1: %s s, peak %.1f MiB\n", Format(SpreadOf(seconds[0]), "%.3f").c_str(),
                SpreadOf(peakMiB[0]).max);
    std::printf("  --jobs 8: %s s, peak %.1f MiB\n", Format(SpreadOf(seconds[1]), "%.3f").c_str(),
                SpreadOf(peakMiB[1]).max);
    std::printf("  speed-up per core at 8 jobs: %s (load afterwards %s)\n",
                Format(SpreadOf(batchPerCore), "%.2f").c_str(), LoadAverage().c_str());
    std::printf("  %d separate rebrands, 1 at a time: %s s; 8 at a time: %s s\n", rows,
                Format(SpreadOf(seconds[2]), "%.3f").c_str(), Format(SpreadOf(seconds[3]), "%.3f").c_str());
    std::printf("  the machine's ceiling, separate processes' speed-up per core at 8: %s\n",
                Format(SpreadOf(ceiling), "%.2f").c_str());
    std::printf("  batch's speed-up per core / the ceiling, round by round: %s\n",
                Format(SpreadOf(Ratios(batchPerCore, ceiling)), "%.2f").c_str());
    std::printf("  processor time at 8 / at 1: batch %s, separate processes %s\n",
                Format(SpreadOf(Ratios(cpuSeconds[1], cpuSeconds[0])), "%.2f").c_str(),
                Format(SpreadOf(Ratios(cpuSeconds[3], cpuSeconds[2])), "%.2f").c_str());
    std::printf("  share of the 8 processors kept busy: batch %s, separate processes %s\n",
                Format(SpreadOf(perProcessor(cpuSeconds[1], seconds[1])), "%.2f").c_str(),
                Format(SpreadOf(perProcessor(cpuSeconds[3], seconds[3])), "%.2f").c_str());
}

void BenchList(const Options& options, const fs::path& scratch) {
    std::printf("\n== list on a package of %d MiB against md5sum (load %s)\n", options.listMiB,
                LoadAverage().c_str());
    const fs::path folder = scratch / "list";
    fs::create_directories(folder);
    InChild([&] {
        std::ofstream out(folder / "file.dat", std::ios::binary);
        std::mt19937_64 random(12);
        std::vector<uint64_t> block(1 << 17);
        for (int mib = 0; mib < options.listMiB; ++mib) {
            for (size_t i = 0; i < block.size() / 8; ++i) block[i] = random();  // 1 MiB per round
            out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
        }
        if (!out.flush()) throw std::runtime_error("cannot write the large package");
        out.close();
        GeneratedDocument one;
        one.texts.push_back({1, "Olivia Brandt", "Olivia Brandt", "Jane Example"});
        WritePackage(folder / "file.dat", one, 1, folder / "package");
        fs::remove(folder / "file.dat");
    });
    const Pair pair =
        MeasurePair(options.rounds, {options.velmora, "list", "--package", (folder / "package").string()},
                    {"md5sum", (folder / "package" / "file.dat").string()});
    std::printf("  velmora list: %s s, peak %s MiB\n", Format(SpreadOf(pair.seconds[0]), "%.3f").c_str(),
                Format(SpreadOf(pair.peakMiB[0]), "%.1f").c_str());
    std::printf("  md5sum:       %s s, peak %s MiB\n", Format(SpreadOf(pair.seconds[1]), "%.3f").c_str(),
                Format(SpreadOf(pair.peakMiB[1]), "%.1f").c_str());
    std::printf("  time ratio list / md5sum: %s\n",
                Format(SpreadOf(Ratios(pair.seconds[0], pair.seconds[1])), "%.2f").c_str());
    fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows as it comes, also into a file
        const Options options = ParseOptions(argc, argv);
        std::string pattern = (fs::temp_directory_path() / "bench-rebrand-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        const fs::path scratch = pattern;
        std::printf("velmora: %s; %d rounds after one warm-up; records by %s; scratch %s\n",
                    options.velmora.c_str(), options.rounds,
                    options.order == RecordOrder::ByKey ? "key" : "page", scratch.c_str());
        const std::vector<std::pair<std::string, std::function<void(const Options&, const fs::path&)>>> parts{
            {"small", BenchSmall},
            {"pages", BenchPages},
            {"variables", BenchVariables},
            {"batch", BenchBatch},
            {"list", BenchList}};
        for (const auto& [name, run] : parts)
            if (options.Wants(name)) run(options, scratch);
        if (!options.keep) fs::remove_all(scratch);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_rebrand: %s\n", e.what());
        return 1;
    }
}

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/csv_reader.h"
#include "cli/custom_values.h"
#include "cli/interrupt_guard.h"
#include "cli/loaded_package.h"
#include "cli/unapplied_warnings.h"
#include "pdflib/dynapdf.h"
#include "pdflib/engine_preload.h"
#include "run/rebrand_run.h"

namespace {

constexpr const char* kOutputColumn = "output";

struct BatchJob {
    int RowNumber = 0;  // data row, from 1
    std::string FileName;
    std::vector<CustomValue> Values;
    std::string Problem;  // set when the row cannot run at all
};

struct BatchOutcome {
    bool Done = false;
    bool Written = false;
    std::string Status;
    std::vector<UnappliedVariable> NotApplied;
};

int ParseJobs(const std::string& text) {
    int jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs < 1) {
        throw UsageError("--jobs needs a whole number of at least 1, not \"" + text + "\"");
    }
    return jobs;
}

// ".pdf" is added to a name without it (letter case ignored), as the window's save dialog does.
std::string WithPdfExtension(const std::string& name) {
    static const std::string kExtension = ".pdf";
    const bool hasIt =
        name.size() >= kExtension.size() &&
        std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    return hasIt ? name : name + kExtension;
}

// A file name from the values file must name a file inside the output folder, nothing else.
std::string FileNameProblem(const std::string& name) {
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return "the output file name \"" + name + "\" is not a plain file name";
    }
    return "";
}

std::vector<BatchJob> PlanJobs(const std::vector<CsvRow>& table, const std::vector<ListRow>& uniqueRows) {
    if (table.empty()) throw CommandFailure("the values file has no header row");
    const CsvRow& header = table.front();
    int outputColumn = -1;
    std::set<std::string> seenKeys;
    for (size_t c = 0; c < header.size(); ++c) {
        if (!seenKeys.insert(header[c]).second)
            throw CommandFailure("the column \"" + header[c] + "\" appears twice");
        if (header[c] == kOutputColumn) {
            outputColumn = static_cast<int>(c);
            continue;
        }
        RequireKey(header[c], uniqueRows);  // before anything is written
    }

    std::vector<BatchJob> jobs;
    std::map<std::string, int> rowOfFile;
    for (size_t r = 1; r < table.size(); ++r) {
        const CsvRow& cells = table[r];
        BatchJob job;
        job.RowNumber = static_cast<int>(r);
        job.FileName = "row-" + std::to_string(r) + ".pdf";
        if (cells.size() != header.size()) {
            job.Problem = "has " + std::to_string(cells.size()) + " fields, the header " +
                          std::to_string(header.size());
        } else {
            for (size_t c = 0; c < header.size(); ++c) {
                if (static_cast<int>(c) == outputColumn) {
                    if (!cells[c].empty()) job.FileName = cells[c];
                } else {
                    job.Values.push_back(CustomValue{header[c], cells[c]});
                }
            }
            job.Problem = FileNameProblem(job.FileName);
            if (job.Problem.empty()) job.FileName = WithPdfExtension(job.FileName);
        }
        if (job.Problem.empty()) {
            auto [it, inserted] = rowOfFile.emplace(job.FileName, job.RowNumber);
            if (!inserted) job.Problem = "writes the same file as row " + std::to_string(it->second);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

BatchOutcome RunJob(const BatchJob& job, const LoadedPackage& package,
                    const std::shared_ptr<const std::string>& brandedBytes, const std::string& outputDir,
                    bool fit) {
    if (!job.Problem.empty()) return BatchOutcome{true, false, job.Problem, {}};
    const std::string output = (std::filesystem::path(outputDir) / job.FileName).string();
    if (std::string problem = PackageFileProblem(output, package.Paths); !problem.empty())
        return BatchOutcome{true, false, std::move(problem), {}};
    try {
        std::vector<ListRow> fullRows = package.FullRows;
        std::vector<ListRow> uniqueRows = package.UniqueRows;
        ApplyCustomValues(job.Values, true, fullRows, uniqueRows);
        RunSettings settings;
        settings.BrandedPDFPath = package.Paths.BrandedPDF;
        settings.BrandedBytes = brandedBytes;  // every row imports the bytes that passed the check
        settings.OutputPath = output;
        settings.RemoveDuplicates = true;
        settings.FitLongValues = fit;
        settings.PercentEncodeLinkValues = true;
        TFormats formats;
        SilentProgress progress;
        const RunResult result =
            CollectVariables(std::move(fullRows), std::move(uniqueRows), settings, formats, progress);
        return BatchOutcome{true, result.Written, result.Status, result.NotApplied};
    } catch (const std::exception& error) {
        return BatchOutcome{true, false, error.what(), {}};
    }
}

// Whether the row's copy was put in place at started or later.
bool WrittenSince(const std::string& outputDir, const BatchJob& job,
                  std::filesystem::file_time_type started) {
    std::error_code ec;
    const auto written =
        std::filesystem::last_write_time(std::filesystem::path(outputDir) / job.FileName, ec);
    // The file system's clock may run a little behind the program's.
    return !ec && written >= started - std::chrono::milliseconds(50);
}

// Rows run at once that the memory available holds: a run holds the document about twice over (the
// checked bytes are shared and read where they are; qpdf's objects, the written copy) and a content or two.
int JobsTheMemoryAllows(const std::string& document) {
    constexpr uint64_t kPerJobBase = 192ull << 20;
    const uint64_t perJob = kPerJobBase + 3 * static_cast<uint64_t>(document.size());
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit) {
        if (name == "MemAvailable:")
            return static_cast<int>(std::clamp<uint64_t>(kilobytes * 1024 / perJob, 1, 1024));
    }
    return 1024;  // no figure: the cores decide
}

}  // namespace

int CommandBatch(const CommandArguments& args) {
    const ParsedArguments parsed = ParseArguments(args, {{"package", true},
                                                         {"values", true},
                                                         {"output-dir", true},
                                                         {"jobs", true},
                                                         {"fit", false},
                                                         {"strict", false},
                                                         {"timeout", true}});
    if (PrintedHelp("batch", parsed.Has("help"))) return 0;
    if (!parsed.Positional().empty())
        throw UsageError("unexpected argument \"" + parsed.Positional().front() + "\"");
    const std::string valuesPath = parsed.Required("values");
    const std::string outputDir = parsed.Required("output-dir");
    if (outputDir.empty()) throw UsageError("--output-dir needs a folder");
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int jobsWanted = parsed.Has("jobs") ? ParseJobs(parsed.Value("jobs")) : processors;
    const double timeout = parsed.Has("timeout") ? ParseTimeout(parsed.Value("timeout")) : 0;

    EnginePreload preload(TPDF::DefaultLibraryName);  // while the package is read and checked
    const LoadedPackage package =
        LoadVerifiedPackage(PackageDirectory(parsed.Value("package")), DigestCheck::NowKeepingBytes);
    const std::vector<BatchJob> jobs = PlanJobs(ReadCsvFile(valuesPath), package.UniqueRows);
    // Read once and checked on these very bytes: no row sees what an earlier row or anyone else writes.
    const VerifiedPDF branded = package.BrandedBytes
                                    ? VerifiedPDF{PackageCheck::Ok, package.BrandedBytes}
                                    : ReadVerifiedPDF(package.Paths.BrandedPDF, package.ExpectedDigest);
    if (branded.Result != PackageCheck::Ok) throw CommandFailure(PackageCheckMessage(branded.Result));
    std::error_code ec;
    const bool folderExisted = std::filesystem::is_directory(outputDir, ec);
    std::filesystem::create_directories(outputDir, ec);
    if (!std::filesystem::is_directory(outputDir))
        throw CommandFailure("cannot create the folder \"" + outputDir + "\"" +
                             (ec ? ": " + ec.message() : ""));

    // Workers take rows in order; the main thread reports them in row order as they complete.
    std::vector<BatchOutcome> outcomes(jobs.size());
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            BatchOutcome outcome = RunJob(jobs[i], package, branded.Bytes, outputDir, parsed.Has("fit"));
            std::lock_guard guard(lock);
            outcomes[i] = std::move(outcome);
            changed.notify_all();
        }
    };
    const auto started = std::filesystem::file_time_type::clock::now();
    preload.Wait();  // before the guard and the workers: the engine is loaded before any of them starts
    // Made before the workers, so that they start with the signals blocked; destroyed after they ended.
    const InterruptGuard guard(
        [&](const std::string& why) {
            std::lock_guard hold(lock);
            std::string done;
            size_t count = 0;
            for (size_t i = 0; i < jobs.size(); ++i) {
                // A row still running may have put its copy in place just now: a file of this batch.
                const bool written = outcomes[i].Done
                                         ? outcomes[i].Written
                                         : i < next.load() && WrittenSince(outputDir, jobs[i], started);
                if (!written) continue;
                done += (count++ == 0 ? " " : ", ") + std::to_string(jobs[i].RowNumber) + " (" +
                        jobs[i].FileName + ")";
            }
            std::fprintf(stderr, "velmora: %s: %zu of %zu rows written%s%s; no other file was left behind\n",
                         why.c_str(), count, jobs.size(), count > 0 ? ":" : "", done.c_str());
        },
        timeout);
    std::vector<std::jthread> workers;
    const int workerCount = std::min(
        {jobsWanted, std::max<int>(1, static_cast<int>(jobs.size())), JobsTheMemoryAllows(*branded.Bytes)});
    for (int w = 0; w < workerCount; ++w) workers.emplace_back(work);

    int failed = 0;
    bool anyNotApplied = false;
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return outcomes[i].Done; });
        const BatchOutcome& outcome = outcomes[i];
        if (!outcome.Written) ++failed;
        std::printf("row %d\t%s\t%s\t%s\n", jobs[i].RowNumber, outcome.Written ? "written" : "failed",
                    jobs[i].FileName.c_str(), outcome.Status.c_str());
        std::fflush(stdout);
        PrintUnappliedWarnings(outcome.NotApplied, "row " + std::to_string(jobs[i].RowNumber) + ": ");
        anyNotApplied = anyNotApplied || !outcome.NotApplied.empty();
    }
    workers.clear();
    const size_t written = jobs.size() - static_cast<size_t>(failed);
    // A folder made for this batch that got nothing is not left behind (remove takes only an empty one).
    if (written == 0 && !folderExisted) std::filesystem::remove(outputDir, ec);
    std::printf("%zu of %zu rows written\n", written, jobs.size());
    if (failed > 0) return kExitFailure;
    return parsed.Has("strict") && anyNotApplied ? kExitNotApplied : 0;
}

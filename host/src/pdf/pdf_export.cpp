#include "pdf/pdf_export.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "files/os_error.h"
#include "files/path_safety.h"
#include "files/safe_write.h"

namespace quillory {

namespace {

const std::string kFailed = "PDF export failed: ";
const std::string kNotWritten = "PDF export failed: WebView2 could not write the file.";

std::atomic<unsigned> temp_counter{0};

void check_page_edge(const char* key, double inches) {
  if (!(std::isfinite(inches) && inches > 0.0 && inches <= kMaxPageInches)) {
    throw CommandError(std::string("invalid args `") + key +
                       "` for command `print_pdf`: expected a page size in inches");
  }
}

// The file the engine prints into, made beside the target so that the final
// rename stays on one file system. Removed unless it became the target.
class PendingFile {
 public:
  explicit PendingFile(const std::string& target) {
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = temporary_name(target, temp_counter.fetch_add(1));
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        path_ = std::move(name);
        return;
      }
      if (errno != EEXIST) break;
    }
    throw CommandError(kFailed + os_reason(errno));
  }
  ~PendingFile() { discard(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& path() const { return path_; }

  // Null when the engine's output now is the target, else the error text.
  std::optional<std::string> replace(const std::string& target) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
      if (fd >= 0) ::close(fd);
      return kNotWritten;
    }
    // On disk before it takes the target's name: a crash leaves the old file.
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error == 0 && ::rename(path_.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) return kFailed + os_reason(error);
    path_.clear();
    return std::nullopt;
  }

  // Removes the file; again later too, should a late engine write it anew.
  void discard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

 private:
  std::string path_;
};

// One export in flight: answered by the engine or by the time limit,
// whichever comes first; the other is then ignored.
class Export {
 public:
  Export(const std::string& target, Answer done)
      : target_(target), file_(target), done_(std::move(done)) {}

  const std::string& file() const { return file_.path(); }
  bool answered() const { return !done_; }

  // The printer could not start: its text is the answer.
  void abandon(const std::string& text) {
    file_.discard();
    if (!answered()) answer(Reply::error(text));
  }

  void engine_answered(Reply reply) {
    if (answered()) {
      file_.discard();
      return;
    }
    if (reply.is_error()) {
      file_.discard();
      return answer(Reply::error(kFailed + reply.error_text()));
    }
    auto error = file_.replace(target_);
    if (error) file_.discard();
    answer(error ? Reply::error(*error) : Reply::value(nullptr));
  }

  // The timer keeps the export alive until it fires or is stopped.
  static void arm_timer(const std::shared_ptr<Export>& self, std::chrono::milliseconds limit) {
    auto* held = new std::shared_ptr<Export>(self);
    self->timer_ = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(limit.count()),
        [](gpointer data) -> gboolean {
          Export& e = **static_cast<std::shared_ptr<Export>*>(data);
          e.timer_ = 0;
          e.file_.discard();
          e.answer(Reply::error(kFailed + "the print job did not finish in time."));
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Export>*>(data); });
  }

 private:
  void answer(Reply reply) {
    stop_timer();
    Answer done = std::move(done_);
    done_ = nullptr;
    done(std::move(reply));
  }

  void stop_timer() {
    if (timer_ != 0) g_source_remove(std::exchange(timer_, 0));
  }

  std::string target_;
  PendingFile file_;
  Answer done_;
  guint timer_ = 0;
};

}  // namespace

// Each window's prints, the running one first.
struct PdfExports::Lines {
  struct Line {
    bool printing = false;
    std::deque<std::function<void()>> waiting;
  };
  std::map<std::string, Line> lines;

  void add(const std::string& window, std::function<void()> print) {
    lines[window].waiting.push_back(std::move(print));
    run_next(window);
  }

  void finished(const std::string& window) {
    lines[window].printing = false;
    run_next(window);
  }

 private:
  void run_next(const std::string& window) {
    auto it = lines.find(window);
    if (it == lines.end() || it->second.printing) return;
    if (it->second.waiting.empty()) {
      lines.erase(it);
      return;
    }
    auto print = std::move(it->second.waiting.front());
    it->second.waiting.pop_front();
    it->second.printing = true;
    print();  // may finish at once and start the next one
  }
};

PdfExports::PdfExports(std::chrono::milliseconds time_limit)
    : time_limit_(time_limit), lines_(std::make_shared<Lines>()) {}

void PdfExports::start(const std::string& window, const PdfPrinter& printer,
                       const PdfExportRequest& request, Answer done) {
  require_safe_path(request.path);
  check_page_edge("width", request.width_in);
  check_page_edge("height", request.height_in);

  auto job = std::make_shared<Export>(request.path, std::move(done));
  Export::arm_timer(job, time_limit_);
  PdfPrint print{job->file(), request.width_in, request.height_in};
  lines_->add(window, [lines = lines_, window, printer, print, job] {
    if (job->answered()) return lines->finished(window);  // gave up while waiting
    try {
      printer(print, [lines, window, job](Reply reply) {
        job->engine_answered(std::move(reply));
        lines->finished(window);
      });
    } catch (const CommandError& e) {
      job->abandon(e.text());
      lines->finished(window);
    }
  });
}

}  // namespace quillory

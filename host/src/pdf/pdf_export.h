#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/platform.h"

namespace quillory {

// How long a print job may stay silent before the export gives up: far
// beyond a long document on a slow machine, yet the command still ends.
inline constexpr std::chrono::seconds kPrintTimeLimit{180};

// Largest page edge a PDF can carry (14,400 points).
inline constexpr double kMaxPageInches = 200.0;

struct PdfExportRequest {
  std::string path;
  double width_in = 0;
  double height_in = 0;
};

// Starts the engine printing into print.file; answers as
// Platform::print_to_pdf does, for the calling window.
using PdfPrinter = std::function<void(const PdfPrint& print, Answer done)>;

// print_pdf for every window, on the main thread. The engine writes into a
// temporary file beside the target, which replaces the target only once the
// engine has finished with a non-empty file, so a failed export never
// destroys an existing one.
//
// A window's prints run one after another: the engine cannot print one page
// twice at once (its web process fails and the page reloads). A print asked
// for while another of its window runs waits for it; the time limit counts
// from the request, waiting included, and a print that gave up still holds
// its window until the engine is done with it.
class PdfExports {
 public:
  explicit PdfExports(std::chrono::milliseconds time_limit = kPrintTimeLimit);

  // Throws CommandError for a bad request; otherwise answers `done` exactly
  // once, on the main thread, with null, "PDF export failed: <reason>", or
  // the printer's own text for a window that cannot be reached.
  void start(const std::string& window, const PdfPrinter& printer, const PdfExportRequest& request,
             Answer done);

 private:
  struct Lines;
  std::chrono::milliseconds time_limit_;
  std::shared_ptr<Lines> lines_;
};

}  // namespace quillory

#pragma once

#include <chrono>
#include <functional>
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

// print_pdf, on the main thread. The engine writes into a temporary file
// beside the target, which replaces the target only once the engine has
// finished with a non-empty file, so a failed export never destroys an
// existing one. Throws CommandError for a bad request, or the printer's own
// text for an unreachable window; otherwise answers `done` exactly once, on
// the main thread, with null or "PDF export failed: <reason>".
void export_pdf(const PdfPrinter& printer, const PdfExportRequest& request, Answer done,
                std::chrono::milliseconds time_limit = kPrintTimeLimit);

}  // namespace quillory

// Printing a window's page straight to a PDF file: WebKit's print operation
// with GTK's print-to-file printer, no dialog.

#include <memory>
#include <optional>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/host_window.h"

namespace quillory {

namespace {

// GTK names its file printer in the user's language, from its own catalogue.
const char* file_printer_name() { return g_dgettext("gtk30", "Print to File"); }

// One print operation, alive from the start until "finished".
struct PrintJob {
  GObjectPtr<WebKitPrintOperation> operation;
  Answer done;
  std::optional<std::string> failure;
};

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  // "finished" follows; the answer waits for it.
  static_cast<PrintJob*>(data)->failure = error != nullptr ? error->message : "unknown error";
}

void on_print_finished(WebKitPrintOperation* operation, gpointer data) {
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  g_signal_handlers_disconnect_by_data(operation, data);
  // The operation is still emitting: let it go once that is over.
  g_idle_add(
      [](gpointer op) {
        g_object_unref(op);
        return gboolean(G_SOURCE_REMOVE);
      },
      job->operation.release());
  job->done(job->failure ? Reply::error(*job->failure) : Reply::value(nullptr));
}

GObjectPtr<GtkPrintSettings> print_settings(const std::string& file) {
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  gtk_print_settings_set_printer(settings.get(), file_printer_name());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set_scale(settings.get(), 100.0);
  return settings;
}

// The page layout belongs to the document UI: exactly its paper, no margins.
GObjectPtr<GtkPageSetup> page_setup(double width_in, double height_in) {
  GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
  GtkPaperSize* paper =
      gtk_paper_size_new_custom("quillory-page", "Page", width_in, height_in, GTK_UNIT_INCH);
  gtk_page_setup_set_paper_size(setup.get(), paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup.get(), 0, GTK_UNIT_INCH);
  gtk_page_setup_set_bottom_margin(setup.get(), 0, GTK_UNIT_INCH);
  gtk_page_setup_set_left_margin(setup.get(), 0, GTK_UNIT_INCH);
  gtk_page_setup_set_right_margin(setup.get(), 0, GTK_UNIT_INCH);
  return setup;
}

}  // namespace

void GtkPlatform::print_to_pdf(const std::string& label, const PdfPrint& print, Answer done) {
  WebKitWebView* view = window(label).view();
  webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view), TRUE);

  auto job = std::make_unique<PrintJob>();
  job->operation = GObjectPtr<WebKitPrintOperation>(webkit_print_operation_new(view));
  job->done = std::move(done);
  WebKitPrintOperation* operation = job->operation.get();
  webkit_print_operation_set_print_settings(operation, print_settings(print.file).get());
  webkit_print_operation_set_page_setup(operation,
                                        page_setup(print.width_in, print.height_in).get());
  // The job owns itself until "finished", which may come before print() returns.
  PrintJob* owned = job.release();
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), owned);
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), owned);
  webkit_print_operation_print(operation);
}

}  // namespace quillory

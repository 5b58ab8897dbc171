// Message, confirm, open and save dialogs, answered when the user is done.

#include <cctype>
#include <memory>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_platform.h"

namespace quillory {

namespace {

// Any kind other than "error" or "warning", an empty one included, gets the information icon.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "error") return GTK_MESSAGE_ERROR;
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  return GTK_MESSAGE_INFO;
}

// The title serves as both the dialog's primary text and its window title. An empty message leaves
// out the secondary text. The dialog starts with no buttons, so callers add their own.
GtkWidget* new_message_dialog(GtkWindow* parent, const std::string& kind, const std::string& title,
                              const std::string& message) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             message_type(kind), GTK_BUTTONS_NONE, "%s", title.c_str());
  if (!message.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  }
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  return dialog;
}

// Calls `on_response` once with the response id, then destroys the dialog.
void run_dialog(GtkWidget* dialog, std::function<void(int)> on_response) {
  // The callback lives on the heap so the C signal handler can reach it. The closure's destroy
  // notify deletes it when the handler goes away with the dialog, so nothing else may free it.
  auto* callback = new std::function<void(int)>(std::move(on_response));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        (*static_cast<std::function<void(int)>*>(data))(response);
        // Every response, including the negative one GTK sends when the window is closed, destroys
        // the dialog, so the callback runs at most once.
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      callback,
      [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
      GConnectFlags(0));
  gtk_widget_show(dialog);
}

// GTK's patterns are case-sensitive; "md" becomes "*.[mM][dD]".
std::string any_case_pattern(const std::string& extension) {
  // A lone "*" stays the match-all pattern rather than becoming "*.*". Glob characters are
  // bracketed so they match literally; for example "a?" becomes "*.[aA][?]".
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Each FileFilter becomes one named GTK filter with one pattern per extension. A filter with no
// extensions is still added, and it matches nothing.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Works like run_dialog, but the native chooser is a GObject rather than a widget, so it is
// released with an unref after the callback. Only GTK_RESPONSE_ACCEPT counts as accepted, so
// cancelling and closing both report false.
void run_chooser(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser*, bool)> done) {
  auto* callback = new std::function<void(GtkFileChooser*, bool)>(std::move(done));
  g_signal_connect_data(
      chooser, "response",
      G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        (*static_cast<std::function<void(GtkFileChooser*, bool)>*>(data))(
            GTK_FILE_CHOOSER(d), response == GTK_RESPONSE_ACCEPT);
        g_object_unref(d);
      }),
      callback,
      [](gpointer data, GClosure*) {
        delete static_cast<std::function<void(GtkFileChooser*, bool)>*>(data);
      },
      GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void GtkPlatform::message(const std::string& window, const MessageRequest& r, Answer done) {
  GtkWidget* dialog = new_message_dialog(parent_for(window), r.kind, r.title, r.message);
  // With no buttons given, a single "Ok" is shown. Each button's response id is its index, which
  // maps a click back to its label. For example, buttons {"Save", "Discard"} and a click on
  // Discard give response 1 and the reply "Discard". Closing the window gives a negative id and
  // answers null.
  std::vector<std::string> labels = r.buttons.empty() ? std::vector<std::string>{"Ok"} : r.buttons;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), labels[i].c_str(), static_cast<gint>(i));
  }
  run_dialog(dialog, [labels, done = std::move(done)](int response) {
    bool pressed = response >= 0 && static_cast<std::size_t>(response) < labels.size();
    done(Reply::value(pressed ? Json(labels[static_cast<std::size_t>(response)]) : Json(nullptr)));
  });
}

void GtkPlatform::confirm(const std::string& window, const ConfirmRequest& r, Answer done) {
  GtkWidget* dialog = new_message_dialog(parent_for(window), r.kind, r.title, r.message);
  gtk_dialog_add_button(GTK_DIALOG(dialog), r.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), r.ok_label.c_str(), GTK_RESPONSE_OK);
  // Enter picks the OK button. Only GTK_RESPONSE_OK answers true; both Cancel and closing the
  // dialog answer false.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  run_dialog(dialog, [done = std::move(done)](int response) {
    done(Reply::value(response == GTK_RESPONSE_OK));
  });
}

void GtkPlatform::open_dialog(const std::string& window, const OpenRequest& r, Answer done) {
  GtkFileChooserAction action =
      r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  // A title from the request wins; otherwise the default title depends on whether a folder is
  // being picked.
  const char* title = r.title ? r.title->c_str() : (r.directory ? "Open Folder" : "Open");
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title, parent_for(window), action, "_Open", "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, r.multiple);
  gtk_file_chooser_set_local_only(fc, TRUE);
  // Filters apply only when picking files.
  if (!r.directory) add_filters(fc, r.filters);
  if (r.default_path) gtk_file_chooser_set_current_folder(fc, r.default_path->c_str());
  run_chooser(chooser, [done = std::move(done)](GtkFileChooser* c, bool accepted) {
    // A cancel answers null, not an empty array.
    if (!accepted) return done(Reply::value(nullptr));
    Json paths = Json::array();
    GSList* files = gtk_file_chooser_get_filenames(c);
    for (GSList* f = files; f != nullptr; f = f->next) {
      // Each name in the list is owned here and freed by GCharPtr; the list itself is freed after
      // the loop. Names that are not valid UTF-8 are skipped, because they cannot go into the JSON
      // reply. If every name is skipped, the answer is null, as for a cancel.
      GCharPtr name(static_cast<char*>(f->data));
      if (g_utf8_validate(name.get(), -1, nullptr)) paths.push_back(name.get());
    }
    g_slist_free(files);
    done(Reply::value(paths.empty() ? Json(nullptr) : paths));
  });
}

void GtkPlatform::save_dialog(const std::string& window, const SaveRequest& r, Answer done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      r.title ? r.title->c_str() : "Save As", parent_for(window), GTK_FILE_CHOOSER_ACTION_SAVE,
      "_Save", "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  // GTK asks before replacing an existing file, so an accepted name may be one the user agreed to
  // overwrite.
  gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  add_filters(fc, r.filters);
  if (r.default_path && !r.default_path->empty()) {
    GCharPtr dir(g_path_get_dirname(r.default_path->c_str()));
    GCharPtr base(g_path_get_basename(r.default_path->c_str()));
    // The directory is used only for an absolute path; a relative one only suggests the file name.
    // For example, "/home/a/notes.md" opens in /home/a with the name notes.md, while "notes.md"
    // only fills in the name.
    if (g_path_is_absolute(r.default_path->c_str())) {
      gtk_file_chooser_set_current_folder(fc, dir.get());
    }
    gtk_file_chooser_set_current_name(fc, base.get());
  }
  run_chooser(chooser, [done = std::move(done)](GtkFileChooser* c, bool accepted) {
    // A cancel yields no name, and a name that is not valid UTF-8 answers null just as a cancel
    // does.
    GCharPtr name(accepted ? gtk_file_chooser_get_filename(c) : nullptr);
    bool usable = name && g_utf8_validate(name.get(), -1, nullptr);
    done(Reply::value(usable ? Json(name.get()) : Json(nullptr)));
  });
}

}  // namespace quillory

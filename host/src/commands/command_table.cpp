/*
 * Registers every host command the document UI can call, binding each name to a lane and a handler
 * that reads typed Args and returns a Reply. File operations, start-up state and kept sources run
 * on the file lane, window, tab and event commands on the main lane, and document search, the
 * power query and spelling on the pool. Dialogs and PDF printing are registered as async and
 * answer later through their done callback. Handlers capture host, platform and events by
 * reference, so the Host must outlive every dispatched command; the spell checker and PDF exports
 * are kept alive by the handlers that share them.
 */
#include "commands/command_table.h"

#include <filesystem>

#include "app/power.h"
#include "app/tab_transfer.h"
#include "files/file_commands.h"
#include "files/find_docs.h"
#include "files/ink_sidecars.h"
#include "files/kept_sources.h"
#include "files/path_safety.h"
#include "pdf/pdf_export.h"
#include "spellcheck/spell_checker.h"

namespace quillory {

namespace {

// An absent or null "filters" key yields no filters. Any other wrong shape throws the same
// message: not an array, an entry without a string name or array extensions, or a non-string
// extension. For example, [{"name":"Text","extensions":["txt"]}] decodes to one filter.
std::vector<FileFilter> decode_filters(const Args& args) {
  std::vector<FileFilter> filters;
  const Json& list = args.value("filters");
  if (list.is_null()) return filters;
  auto bad = [&] {
    throw CommandError("invalid args `filters` for command `" + args.command() +
                       "`: expected a sequence of {name, extensions}");
  };
  if (!list.is_array()) bad();
  for (const Json& f : list) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() ||
        !f.contains("extensions") || !f["extensions"].is_array()) {
      bad();
    }
    FileFilter filter{f["name"].get<std::string>(), {}};
    for (const Json& e : f["extensions"]) {
      if (!e.is_string()) bad();
      filter.extensions.push_back(e.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Every command with no result answers with JSON null.
Reply null_reply() { return Reply::value(nullptr); }

}  // namespace

void register_host_commands(Dispatcher& d, Host& host) {
  // Before anything (the window placements, too) is written into it.
  make_private_folder(host.folders.config);
  Platform& platform = host.platform;
  EventHub& events = host.events;

  // Files.
  d.add("read_text", Lane::File, [](const Args& a, const Call&) {
    return Reply::text(read_text(a.string("path")));
  });
  d.add("read_binary", Lane::File, [](const Args& a, const Call&) {
    return Reply::bytes(read_binary(a.string("path")));
  });
  // A large document arrives as the request's payload and is written in place.
  // What goes into the configuration folder (unsaved text) is the user's alone.
  d.add("write_text", Lane::File, [&host](const Args& a, const Call&) {
    // The path is read first, and whether it lies in the configuration folder decides owner-only
    // permissions for the write.
    std::string path = a.string("path");
    bool owner_only = host.folders.in_config(path);
    // Content sent as a payload must be valid UTF-8, and invalid bytes throw rather than falling
    // back to the JSON "content" key.
    if (auto raw = a.payload("content", true))
      write_text(path, *raw, host.folders.data, owner_only);
    else
      write_text(path, a.string("content"), host.folders.data, owner_only);
    return null_reply();
  });
  d.add("write_binary", Lane::File, [&host](const Args& a, const Call&) {
    std::string path = a.string("path");
    bool owner_only = host.folders.in_config(path);
    // Binary data skips the UTF-8 check; the JSON form is a list of integers from 0 to 255,
    // converted by byte_list and passed as a char view over that vector.
    if (auto raw = a.payload("data", false)) {
      write_binary(path, *raw, host.folders.data, owner_only);
    } else {
      Bytes data = a.byte_list("data");
      write_binary(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                   host.folders.data, owner_only);
    }
    return null_reply();
  });
  d.add("path_exists", Lane::File, [](const Args& a, const Call&) {
    return Reply::value(path_exists(a.string("path")));
  });
  d.add("ensure_dir", Lane::File, [](const Args& a, const Call&) {
    ensure_dir(a.string("path"));
    return null_reply();
  });
  d.add("list_dir", Lane::File, [](const Args& a, const Call&) {
    return Reply::value(list_dir(a.string("path")));
  });
  d.add("move_dir_files", Lane::File, [](const Args& a, const Call&) {
    Json moved = Json::array();
    std::optional<std::vector<std::string>> only;
    // An absent or null "names" key leaves `only` as nullopt, which is distinct from an empty
    // list.
    if (a.has("names")) only = a.string_list("names");
    for (auto& m : move_dir_files(a.string("from"), a.string("to"), only)) {
      // Each moved file is reported as an object with its old and new paths.
      moved.push_back(Json{{"from", m.from}, {"to", m.to}});
    }
    return Reply::value(std::move(moved));
  });
  d.add("rename_file", Lane::File, [](const Args& a, const Call&) {
    return Reply::value(rename_file(a.string("path"), a.string("name")));
  });
  d.add("file_identity", Lane::File, [](const Args& a, const Call&) {
    auto identity = file_identity(a.string("path"));
    // No identity becomes JSON null.
    return Reply::value(identity ? Json(*identity) : Json(nullptr));
  });
  d.add("assets_root", Lane::File,
        [&host](const Args&, const Call&) { return Reply::value(assets_root(host.folders.data)); });
  d.add("commit_session_ink", Lane::File, [](const Args& a, const Call&) {
    commit_session_ink(a.string("path"));
    return null_reply();
  });
  d.add("remove_ink_sidecar", Lane::File, [](const Args& a, const Call&) {
    remove_ink_sidecar(a.string("path"));
    return null_reply();
  });
  d.add("set_aside", Lane::File, [&host](const Args& a, const Call&) {
    return Reply::value(set_aside(host.folders, a.string("path"), a.boolean("copy")));
  });
  d.add("remove_session_text", Lane::File, [&host](const Args& a, const Call&) {
    remove_session_text(host.folders, a.string("path"));
    return null_reply();
  });
  // A kept copy that any window, or a tab on its way to one, still uses is left alone.
  d.add("remove_pdf_source", Lane::File, [&host](const Args& a, const Call&) {
    remove_unused_pdf_source(a.string("path"), [&host](const std::string& stem) {
      // The stem is checked against the use table that windows fill through pdf_sources_in_use and
      // that the window-closed handler below updates.
      return host.states.pdf_sources.with([&](PdfSourceUse& use) { return use.in_use(stem); });
    });
    return null_reply();
  });
  d.add("keep_pdf_source", Lane::File, [&host](const Args& a, const Call&) {
    std::string path = a.string("path");
    // This makes the same payload-or-byte-list choice as write_binary, and each branch returns its
    // own reply.
    if (auto raw = a.payload("data", false)) return Reply::value(keep_pdf_source(path, *raw, host.folders.data));
    Bytes data = a.byte_list("data");
    return Reply::value(keep_pdf_source(
        path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), host.folders.data));
  });
  d.add("pdf_sources_in_use", Lane::File, [&host](const Args& a, const Call& c) {
    auto ids = a.string_list("ids");
    // The ids are recorded against the calling window; when that window closes, the handler below
    // tells the same table through window_closed.
    host.states.pdf_sources.with([&](PdfSourceUse& use) { use.report(c.window, ids); });
    return null_reply();
  });
  events.on_window_closed([&host](const std::string& window) {
    host.states.pdf_sources.with([&](PdfSourceUse& use) { use.window_closed(window); });
  });
  d.add("find_docs", Lane::Pool, [](const Args& a, const Call&) {
    std::string root = a.string("root");
    std::string query = a.string("query");
    // All three arguments are read before the root is checked, so a missing or mistyped key is
    // reported ahead of any path problem.
    std::uint64_t limit = a.count("limit");
    require_safe_path(root);
    Json found = Json::array();
    for (auto& doc : find_docs(root, query, limit)) {
      found.push_back(Json{{"path", doc.path}, {"name", doc.name}, {"size", doc.size}, {"modified", doc.modified_ms}});
    }
    return Reply::value(std::move(found));
  });

  // Start-up state and power.
  d.add("take_launch_path", Lane::File, [&host](const Args&, const Call&) {
    auto path = host.states.take_launch_path();
    return Reply::value(path ? Json(*path) : Json(nullptr));
  });
  // On the pool: a slow system bus must not hold up file commands.
  d.add("energy_saver", Lane::Pool,
        [](const Args&, const Call&) { return Reply::value(energy_saver_active()); });
  d.add("app_config_dir", Lane::File, [&host](const Args&, const Call&) {
    // The folder is made again on each call, as it was at registration, before its path is handed
    // out.
    make_private_folder(host.folders.config);
    return Reply::value(host.folders.config);
  });

  // The calling window.
  d.add("window_ready", Lane::Main, [&platform](const Args&, const Call& c) {
    // Each window command here acts on c.window, the window that sent the request, and never on a
    // window named in the arguments.
    platform.window_ready(c.window);
    return null_reply();
  });
  d.add("window_minimize", Lane::Main, [&platform](const Args&, const Call& c) {
    platform.minimize(c.window);
    return null_reply();
  });
  d.add("window_toggle_maximize", Lane::Main, [&platform](const Args&, const Call& c) {
    platform.toggle_maximize(c.window);
    return null_reply();
  });
  d.add("window_is_maximized", Lane::Main, [&platform](const Args&, const Call& c) {
    return Reply::value(platform.is_maximized(c.window));
  });
  d.add("window_close", Lane::Main, [&platform](const Args&, const Call& c) {
    platform.request_close(c.window);
    return null_reply();
  });
  d.add("window_destroy", Lane::Main, [&platform](const Args&, const Call& c) {
    platform.destroy(c.window);
    return null_reply();
  });
  d.add("window_start_drag", Lane::Main, [&platform](const Args&, const Call& c) {
    platform.start_drag(c.window);
    return null_reply();
  });
  d.add("window_inner_size", Lane::Main, [&platform](const Args&, const Call& c) {
    return Reply::value(platform.inner_size(c.window));
  });
  d.add("window_theme", Lane::Main, [&platform](const Args&, const Call& c) {
    return Reply::value(platform.theme(c.window));
  });
  d.add("webview_set_zoom", Lane::Main, [&platform](const Args& a, const Call& c) {
    double factor = a.number("factor");
    // The test is written as a negated conjunction so that NaN, which fails every comparison, is
    // rejected too; 0 and -1 are rejected, 10 is accepted, and 10.5 is not.
    if (!(factor > 0.0 && factor <= 10.0)) {
      throw CommandError("invalid args `factor` for command `webview_set_zoom`: out of range");
    }
    platform.set_zoom(c.window, factor);
    return null_reply();
  });

  // More windows, and tabs moving between them.
  d.add("new_window", Lane::Main, [&host](const Args&, const Call&) {
    open_new_window(host);
    return null_reply();
  });
  // A large tab arrives as the request's payload.
  d.add("drop_tab", Lane::Main, [&host](const Args& a, const Call& c) {
    auto raw = a.payload("payload", true);
    // Payload bytes, checked as UTF-8, are copied into a string; otherwise the JSON "payload"
    // string is used.
    return Reply::value(drop_tab(host, c.window, raw ? std::string(*raw) : a.string("payload")));
  });
  // Which windows are open: a main page that loads again while others run
  // leaves their kept unsaved tabs to them.
  d.add("open_windows", Lane::Main, [&events](const Args&, const Call&) {
    return Reply::value(events.windows());
  });
  d.add("take_pending_tab", Lane::File, [&host](const Args&, const Call& c) {
    auto tab = host.states.take_pending_tab(c.window);
    // When no tab is waiting, the answer is JSON null.
    return Reply::value(tab ? Json(std::move(*tab)) : Json(nullptr));
  });
  d.add("ghost_start", Lane::Main, [&host](const Args& a, const Call&) {
    // C++ leaves the evaluation order of function arguments unspecified, so when several keys are
    // missing, which one is reported first is not fixed.
    start_ghost(host, ghost_spec(a.string("query"), a.number("width"), a.number("height"),
                                 a.number("grabX"), a.number("grabY")));
    return null_reply();
  });
  d.add("ghost_stop", Lane::Main, [&host](const Args&, const Call&) {
    try {
      stop_ghost(host);
    } catch (const CommandError&) {
      // Nothing to stop is as good as stopped.
    }
    return null_reply();
  });

  // Events between pages and windows. A page says so when it loads, before
  // it registers anything: what an earlier page of its window listened to
  // no longer has a handler.
  d.add("page_loaded", Lane::Main, [&events](const Args&, const Call& c) {
    events.page_changed(c.window);
    return null_reply();
  });
  d.add("event_listen", Lane::Main, [&events](const Args& a, const Call& c) {
    events.listen(c.window, a.string("event"));
    return null_reply();
  });
  d.add("event_unlisten", Lane::Main, [&events](const Args& a, const Call& c) {
    events.unlisten(c.window, a.string("event"));
    return null_reply();
  });
  d.add("event_emit", Lane::Main, [&events](const Args& a, const Call&) {
    // The payload may be any JSON value, and is null when absent; an absent target passes nullopt
    // to emit.
    events.emit(a.string("event"), a.value("payload"), a.optional_string("target"));
    return null_reply();
  });

  // Dialogs answer when the user is done with them.
  d.add_async("dialog_message", [&platform](const Args& a, const Call& c, Done done) {
    // kind defaults to "info", and buttons stays empty unless the key is given.
    MessageRequest r{a.string("title"), a.string("message"),
                     a.optional_string("kind").value_or("info"), {}};
    if (a.has("buttons")) r.buttons = a.string_list("buttons");
    platform.message(c.window, r, std::move(done));
  });
  d.add_async("dialog_confirm", [&platform](const Args& a, const Call& c, Done done) {
    // kind defaults to "info", and the button labels default to "Ok" and "Cancel".
    ConfirmRequest r{a.string("title"), a.string("message"),
                     a.optional_string("kind").value_or("info"),
                     a.optional_string("okLabel").value_or("Ok"),
                     a.optional_string("cancelLabel").value_or("Cancel")};
    platform.confirm(c.window, r, std::move(done));
  });
  d.add_async("dialog_open", [&platform](const Args& a, const Call& c, Done done) {
    // multiple and directory default to false; filters go through decode_filters, and the title
    // and default path stay optional.
    OpenRequest r{a.optional_string("title"), a.optional_boolean("multiple").value_or(false),
                  a.optional_boolean("directory").value_or(false), decode_filters(a),
                  a.optional_string("defaultPath")};
    platform.open_dialog(c.window, r, std::move(done));
  });
  d.add_async("dialog_save", [&platform](const Args& a, const Call& c, Done done) {
    SaveRequest r{a.optional_string("title"), a.optional_string("defaultPath"),
                  decode_filters(a)};
    platform.save_dialog(c.window, r, std::move(done));
  });

  // The system's handlers.
  d.add("open_path", Lane::Main, [&platform](const Args& a, const Call&) {
    platform.open_path(a.string("path"));
    return null_reply();
  });
  d.add("open_url", Lane::Main, [&platform](const Args& a, const Call&) {
    platform.open_url(a.string("url"));
    return null_reply();
  });
  d.add("reveal_path", Lane::Main, [&platform](const Args& a, const Call&) {
    platform.reveal_path(a.string("path"));
    return null_reply();
  });

  // Spelling and printing.
  auto spelling = std::make_shared<SpellChecker>();
  // Both spelling handlers hold copies of one shared_ptr, so they work on the same SpellChecker
  // instance.
  d.add("spell_check", Lane::Pool, [spelling](const Args& a, const Call&) {
    return Reply::value(
        spelling->check(a.string_list("words"), a.string("language"), a.boolean("suggestions")));
  });
  d.add("spell_add", Lane::Pool, [spelling](const Args& a, const Call&) {
    spelling->add(a.string("word"), a.string("language"));
    return null_reply();
  });
  // The engine prints on the window system's thread and reports back there:
  // answered from its signal, so no thread sits waiting for a print job.
  auto exports = std::make_shared<PdfExports>();
  // The printer lambda copies the window id rather than holding the Call. exports receives that
  // printer, the target path and size, and done, and answers through done later.
  d.add_async("print_pdf", [&platform, exports](const Args& a, const Call& c, Done done) {
    auto printer = [&platform, window = c.window](const PdfPrint& print, Answer answer) {
      platform.print_to_pdf(window, print, std::move(answer));
    };
    exports->start(c.window, printer, {a.string("path"), a.number("width"), a.number("height")},
                   std::move(done));
  });
}

}  // namespace quillory

// Writing the fixed file: the pairs go into a new file in the fixed file's
// folder, which a rename puts in its place once they are all written.
#include "write/fixed_file.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

namespace linemend {

namespace {

// Writes out the buffered bytes; a failure stays in writer.error.
void flush(FixedFileWriter& writer) {
  if (writer.used > 0 && !write_failed(writer))
    writer.error = write_file(writer.file, writer.buffer, writer.used);
  writer.used = 0;
}

// Adds bytes to the buffer, writing it out as it fills.
void write_bytes(FixedFileWriter& writer, std::string_view bytes) {
  if (bytes.size() > write_buffer_size - writer.used) {
    flush(writer);
    if (bytes.size() >= write_buffer_size) {  // a long line goes out directly
      if (!write_failed(writer)) writer.error = write_file(writer.file, bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(writer.buffer + writer.used, bytes.data(), bytes.size());
  writer.used += bytes.size();
}

// Adds a line's text and an LF. A short line, the common case, moves as one
// fixed block of line_slack bytes, running past its end into the slack that
// follows it: no call and no loop on its size. Others take memcpy, and a
// line longer than the buffer goes out directly.
void write_line(FixedFileWriter& writer, std::string_view text) {
  std::size_t room = write_buffer_size - writer.used;
  if (text.size() < line_slack && room >= line_slack) {
    std::memcpy(writer.buffer + writer.used, text.data(), line_slack);
  } else if (text.size() < room) {
    std::memcpy(writer.buffer + writer.used, text.data(), text.size());
  } else {
    write_bytes(writer, text);
    write_bytes(writer, "\n");
    return;
  }
  writer.used += text.size();
  writer.buffer[writer.used++] = '\n';
}

// A name for the new file that no other run is likely to pick at once, in
// the fixed file's folder: its name, cut short where the whole would be too
// long for one entry of a folder (between characters of UTF-8), then the
// infix and six letters.
std::string temporary_name(const std::string& fixed_name, std::uint64_t& state) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::size_t entry = fixed_name.size();  // where the name of the entry begins
  while (entry > 0 && !is_path_separator(fixed_name[entry - 1])) --entry;
  std::size_t kept = fixed_name.size() - entry;
  const std::size_t most = longest_entry_name - temporary_name_infix.size() - temporary_name_letters;
  if (kept > most) {
    kept = most;
    while (kept > 0 && (static_cast<unsigned char>(fixed_name[entry + kept]) & 0xC0) == 0x80) --kept;
  }
  std::string name = fixed_name.substr(0, entry + kept) + std::string(temporary_name_infix);
  for (std::size_t i = 0; i < temporary_name_letters; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;  // a step of Knuth's MMIX generator
    name += letters[(state >> 33) % (sizeof letters - 1)];
  }
  return name;
}

}  // namespace

SystemError create_fixed_file(FixedFileWriter& writer, const std::string& name) {
  writer = FixedFileWriter();
  writer.name = name;
  if (SystemError refused = check_replaceable(name); refused != no_error) return refused;
  writer.buffer = static_cast<char*>(std::malloc(write_buffer_size));
  if (writer.buffer == nullptr) return error_out_of_memory;
  std::uint64_t state =
      std::random_device()() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  SystemError error = error_file_exists;
  for (int attempt = 0; attempt < 100 && error == error_file_exists; ++attempt) {
    writer.temporary = temporary_name(name, state);
    error = create_new_file(writer.temporary, name, writer.file);
  }
  if (error == no_error) return no_error;
  std::free(writer.buffer);
  writer = FixedFileWriter();
  writer.name = name;
  return error;
}

bool write_failed(const FixedFileWriter& writer) { return writer.error != no_error; }

void write_header(FixedFileWriter& writer) { write_bytes(writer, fixed_file_header); }

void write_pairs(FixedFileWriter& writer, const KeptLine* originals, const KeptLine* translations,
                 std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    write_line(writer, originals[i].text);
    write_line(writer, translations[i].text);
  }
}

void write_text(FixedFileWriter& writer, std::string_view bytes) { write_bytes(writer, bytes); }

SystemError close(FixedFileWriter& writer) {
  flush(writer);
  // On the disk before the rename, so that a power cut leaves the old file
  // or the whole new one.
  if (!write_failed(writer)) writer.error = sync_file(writer.file);
  SystemError closed = close_file(writer.file);
  if (!write_failed(writer)) writer.error = closed;
  std::free(writer.buffer);
  writer.buffer = nullptr;
  writer.file = no_file;
  return writer.error;
}

SystemError put_in_place(FixedFileWriter& writer) {
  SystemError error = commit_file(writer.temporary, writer.name);
  if (error != no_error) remove_file(writer.temporary);
  return error;
}

void discard(FixedFileWriter& writer) { remove_file(writer.temporary); }

}  // namespace linemend

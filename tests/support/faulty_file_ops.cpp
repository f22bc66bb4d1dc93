#include "support/faulty_file_ops.hpp"

namespace ostrel::testing {

void FaultyFileOps::Fail(FileOp op, std::u16string cause, IoError::Kind kind, int skip) {
  faults_[op] = Fault{std::move(cause), kind, skip};
}

int FaultyFileOps::Calls(FileOp op) const {
  const auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

std::optional<IoError> FaultyFileOps::Enter(FileOp op, const char* name, const std::filesystem::path& path) {
  ++calls_[op];
  const auto fault = faults_.find(op);
  const bool fails = fault != faults_.end() && fault->second.skip-- <= 0;
  Record(log_, std::string("files.") + name + "(" + path.filename().string() + ")" + (fails ? " failed" : ""));
  if (!fails) return std::nullopt;
  return IoError{fault->second.kind, path, fault->second.cause};
}

bool FaultyFileOps::IsRegularFile(const std::filesystem::path& path) {
  if (Enter(FileOp::IsRegularFile, "IsRegularFile", path)) return false;
  return inner_.IsRegularFile(path);
}

IoStatus FaultyFileOps::ReadAll(const std::filesystem::path& path, std::string& out) {
  if (auto error = Enter(FileOp::ReadAll, "ReadAll", path)) return *error;
  return inner_.ReadAll(path, out);
}

IoStatus FaultyFileOps::CreateIfMissing(const std::filesystem::path& path) {
  if (auto error = Enter(FileOp::CreateIfMissing, "CreateIfMissing", path)) return *error;
  return inner_.CreateIfMissing(path);
}

IoStatus FaultyFileOps::CreateTemp(const std::filesystem::path& target, std::filesystem::path& temp,
                                   Handle& handle) {
  if (auto error = Enter(FileOp::CreateTemp, "CreateTemp", target)) return *error;
  IoStatus status = inner_.CreateTemp(target, temp, handle);
  if (status.ok()) open_[handle] = temp;
  return status;
}

IoStatus FaultyFileOps::OpenTruncate(const std::filesystem::path& path, Handle& handle) {
  if (auto error = Enter(FileOp::OpenTruncate, "OpenTruncate", path)) return *error;
  IoStatus status = inner_.OpenTruncate(path, handle);
  if (status.ok()) open_[handle] = path;
  return status;
}

IoStatus FaultyFileOps::Write(Handle handle, std::string_view data) {
  if (auto error = Enter(FileOp::Write, "Write", open_[handle])) return *error;
  return inner_.Write(handle, data);
}

IoStatus FaultyFileOps::Flush(Handle handle) {
  if (auto error = Enter(FileOp::Flush, "Flush", open_[handle])) return *error;
  return inner_.Flush(handle);
}

IoStatus FaultyFileOps::Close(Handle handle) {
  const std::filesystem::path path = open_[handle];
  open_.erase(handle);
  const std::optional<IoError> error = Enter(FileOp::Close, "Close", path);
  IoStatus closed = inner_.Close(handle);
  if (error) return *error;
  return closed;
}

IoStatus FaultyFileOps::Replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (auto error = Enter(FileOp::Replace, "Replace", to)) return *error;
  return inner_.Replace(from, to);
}

IoStatus FaultyFileOps::Remove(const std::filesystem::path& path) {
  if (auto error = Enter(FileOp::Remove, "Remove", path)) return *error;
  return inner_.Remove(path);
}

std::vector<std::filesystem::path> FaultyFileOps::List(const std::filesystem::path& dir) {
  if (Enter(FileOp::List, "List", dir)) return {};
  return inner_.List(dir);
}

}  // namespace ostrel::testing

#pragma once
// An environment for tests: an in-memory registry, the real file system
// with every open counted, and the failures the control reported.

#include <cstdint>
#include <memory>
#include <vector>

#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/testing/fake_registry.h"

namespace orvane::platform::testing {

// Counts every attempt to open a file, successful or not, so that a test can
// tell whether an operation touched the disk.
class CountingFileSystem final : public FileSystem {
 public:
  // Over a system file system of its own.
  CountingFileSystem() : m_own(NewSystemFileSystem()), m_files(*m_own) {}
  explicit CountingFileSystem(FileSystem& files) : m_files(files) {}
  base::Status Map(const std::u16string& path, std::unique_ptr<MappedFile>& file) override {
    ++m_opens;
    return m_files.Map(path, file);
  }
  base::Status Open(const std::u16string& path, std::unique_ptr<PositionedFile>& file) override {
    ++m_opens;
    return m_files.Open(path, file);
  }
  // Not an open, so not counted.
  bool Exists(const std::u16string& path) override { return m_files.Exists(path); }
  std::optional<FileStamp> FolderStamp(const std::u16string& folder) override {
    return m_files.FolderStamp(folder);
  }
  std::uint64_t opens() const { return m_opens; }

 private:
  std::unique_ptr<FileSystem> m_own;
  FileSystem& m_files;
  std::uint64_t m_opens = 0;
};

class TestEnvironment final : public Environment {
 public:
  // The real files, every open counted.
  TestEnvironment() = default;
  // The files of `files` (a MemoryFileSystem, say), every open counted.
  explicit TestEnvironment(FileSystem& files) : m_files(files) {}

  MachineRegistry& Registry() override { return m_registry; }
  FileSystem& Files() override { return m_files; }
  void ReportFailure(const base::Status& failure) override { m_failures.push_back(failure); }
  void ReportNote(std::u16string_view note) override { m_notes.emplace_back(note); }
  // The machine's count unless a test has set one.
  int UsableProcessorCount() override {
    return m_processors > 0 ? m_processors : Environment::UsableProcessorCount();
  }
  void SetUsableProcessorCount(int processors) { m_processors = processors; }

  FakeRegistry& registry() { return m_registry; }
  std::uint64_t opens() const { return m_files.opens(); }
  const std::vector<base::Status>& failures() const { return m_failures; }
  const std::vector<std::u16string>& notes() const { return m_notes; }

 private:
  FakeRegistry m_registry;  // no client registered until a test adds one
  CountingFileSystem m_files;
  std::vector<base::Status> m_failures;
  std::vector<std::u16string> m_notes;
  int m_processors = 0;
};

}  // namespace orvane::platform::testing

#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/TestFiles.h"

// An S3-compatible origin on loopback for the upload tests: s3rver (GLINTPOST_S3RVER) serving the
// bucket "bk" from a data folder in the scratch folder, on a free port of 18900-18999; stopped
// with the object. rclone reaches it as the remote "origin:".
class S3Origin {
 public:
  explicit S3Origin(const ScratchDir& dir);
  ~S3Origin();
  S3Origin(const S3Origin&) = delete;
  S3Origin& operator=(const S3Origin&) = delete;

  // "http://127.0.0.1:PORT/bk/", where anyone may GET the bucket's objects.
  std::string BucketUrl() const;
  // Environment assignments (words for the shell) that configure the rclone remote "origin" for
  // this server, and nothing else of rclone.
  std::string Environment() const;
  // Runs rclone with arguments (words for the shell) against it; its exit status.
  int Rclone(const std::string& arguments) const;

  struct Object {
    std::string Bytes;
    std::filesystem::file_time_type Written;
  };
  // The objects below prefix ("upd/patch/") by key below it, as the server keeps them on disk.
  std::map<std::string, Object> Objects(const std::string& prefix) const;

 private:
  const ScratchDir& Dir;
  std::string Data;
  int Port = 0;
  int Pid = 0;
};

struct Fetched {
  int Status = 0;  // 0 when the server cannot be reached
  std::string Body;
  std::string CacheControl;
};
// An anonymous GET of url.
Fetched Get(const std::string& url);

#pragma once

#include <string>

#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"
#include "tests/publish/S3Origin.h"

// A release, its served folder, and an S3-compatible origin that the tool uploads it to.
class UploadTest : public PublishTest {
 protected:
  static constexpr char kRemote[] = "origin:bk/upd/patch";

  // The public URL of the uploaded folder, ending in "/".
  std::string Url() const { return Origin.BucketUrl() + "upd/patch/"; }
  // glintpost-publish upload of the served folder (folder, or Patch()) with arguments (words for
  // the shell).
  ToolRun Upload(const std::string& arguments, const std::string& folder = "") const {
    return RunTool(
        Dir, "upload '" + (folder.empty() ? Patch() : folder) + "' " + kRemote + " " + arguments,
        Origin.Environment());
  }
  // The objects the origin holds for the folder.
  std::map<std::string, S3Origin::Object> Served() const { return Origin.Objects("upd/patch/"); }
  // Publishes the release into the served folder, signed with the tests' list key.
  void PublishSigned() const {
    BuildOptions options = Options();
    options.SecretKey = TestKeyFile("list.key");
    Build(options);
  }

  S3Origin Origin{Dir};
};

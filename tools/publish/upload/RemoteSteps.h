/*
 * Changes the remote by running rclone: Send copies files to it, RemoveUnlisted deletes what the
 * plan names and updates the record.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tools/publish/CommandLine.h"
#include "tools/publish/upload/Rclone.h"
#include "tools/publish/upload/RemoteState.h"
#include "tools/publish/upload/Unlisted.h"

/* Copies everything in sizes, even what the remote already has. */
void Send(const TRclone& rclone, const std::string& served, const UploadOptions& options,
          const std::map<std::string, uint64_t>& sizes, const std::string& doing,
          bool showProgress);
void RemoveUnlisted(const TRclone& rclone, const UploadOptions& options, const RemoteState& remote,
                    const RemovalPlan& plan);

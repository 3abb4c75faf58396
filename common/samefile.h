// Internal to common: not installed.
//
// File identity: whether two names lead to one file.
//
// A run must never open one of its own inputs for writing (a symbolic or hard
// link from an output name to an input would truncate the input). The writers
// compare the device and inode of the output name with those of every input
// of the run before they open it.
#ifndef NMS_COMMON_SAMEFILE_H_
#define NMS_COMMON_SAMEFILE_H_

#include <initializer_list>

namespace nms::common {

// SameFile: true when both names exist (following symbolic links) and lead to
// the same file: the same device and inode. A name that does not exist or
// cannot be examined is the same as nothing.
//   a, b  in  file names, null-terminated.
bool SameFile(const char* a, const char* b);

// FindSameFile: the first of `inputs` that is the same file as `output`
// (SameFile), or nullptr when there is none.
//   output  in  the name about to be written.
//   inputs  in  the names the run reads.
const char* FindSameFile(const char* output, std::initializer_list<const char*> inputs);

// SameFileOrName: SameFile, and also true when neither name leads to an
// existing file but both would create the same one: after following symbolic
// links, dangling ones included (at most 40), the same last name in the same
// folder. An output that does not exist yet is thus recognised as an input
// that a run is about to write.
//   a, b  in  file names, null-terminated.
bool SameFileOrName(const char* a, const char* b);

}  // namespace nms::common

#endif  // NMS_COMMON_SAMEFILE_H_

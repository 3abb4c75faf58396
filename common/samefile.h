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
//   a, b   (in)  file names, null-terminated.
bool SameFile(const char* a, const char* b);

// FindSameFile: the first of `inputs` that is the same file as `output`
// (SameFile), or nullptr when there is none.
//   output (in)  the name about to be written.
//   inputs (in)  the names the run reads.
const char* FindSameFile(const char* output, std::initializer_list<const char*> inputs);

// WouldBeSameFile: true when the names lead to one file now (SameFile) or
// would once it is created: following the symbolic links of each name to its
// end, both ends are missing, lie in the same folder (device and inode) and
// have the same last component. A dangling link to a file that the run will
// create is thereby caught before either is written.
//   a, b   (in)  file names, null-terminated.
bool WouldBeSameFile(const char* a, const char* b);

}  // namespace nms::common

#endif  // NMS_COMMON_SAMEFILE_H_

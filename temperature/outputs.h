// Internal to varmik: not installed.
//
// The files a varmik run reads, and the guard that keeps its outputs off
// them: an output name that is a symbolic or hard link to an input would
// otherwise replace or empty the user's data.
#ifndef NMS_TEMPERATURE_OUTPUTS_H_
#define NMS_TEMPERATURE_OUTPUTS_H_

namespace nms::varmik::outputs {

// RefuseIfInput: before `output` is written, compares it (device and inode)
// with every file the run reads (runfiles::Use::kRead): "initdata.dat",
// "resdata.dat" and the border files "bordfin.dat" and "bordala.dat", in this
// order. On the first match ends the process with
// `error_line` on standard output and "OUTPUT: is the same file as INPUT,
// which the run reads; it is not written" on standard error, exit status 1;
// no file is touched.
//   output      in  the name about to be written.
//   error_line  in  the failure line of the step that writes it.
void RefuseIfInput(const char* output, const char* error_line);

}  // namespace nms::varmik::outputs

#endif  // NMS_TEMPERATURE_OUTPUTS_H_

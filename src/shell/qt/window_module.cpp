// The one name the window module shows to the programs that load it (window_module.h).

#include "shell/qt/window_module.h"

extern "C" __attribute__((visibility("default"))) int UpgradeRunWindow(const plans::Plan& plan, int argc,
                                                                       char** argv,
                                                                       const shell::ProgramOptions& options,
                                                                       store::FileSystem& files) {
  return shell::qt::RunWindow(plan, argc, argv, options, files);
}

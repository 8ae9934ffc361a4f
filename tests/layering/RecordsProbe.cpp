// Compiles only where records' headers are visible; see CMakeLists.txt.
#include "records/RecordWriter.h"

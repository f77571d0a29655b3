// The one definition of easylogging++'s global storage.
#include <easylogging++.h>

INITIALIZE_EASYLOGGINGPP

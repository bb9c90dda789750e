#include "register/plugins/xlsxplugin.h"

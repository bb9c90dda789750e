#include "register/plugins/ofxplugin.h"

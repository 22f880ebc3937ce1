// Registers the model component with the scene loader.
#include "engine/render/model.h"

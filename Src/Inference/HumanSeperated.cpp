/*
 * Creates the one shared holder on first use, thread-safely.
 */
#include "Src/Inference/HumanSeperated.h"

HumanSeperated& HumanSeperated::shared() {
    static HumanSeperated instance;
    return instance;
}

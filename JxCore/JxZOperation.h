#pragma once
// The two shapes most fourth-family device operations share: run something
// on a freshly opened function object, or write and then read the parameter
// block back so the records show what the processor made of the write.

#include "JxCore/JxZController.h"

#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <memory>

// Steps 1 to 4 of the common shape (7002, 5000, the device-type check), then
// op on the function object; the function object and its transport are
// released afterwards. The result is the opening's error or op's.
template <class Op>
int WithZFunc(JxZController &controller, Op &&op)
{
    std::unique_ptr<JxZFunc> func;
    const int rc = controller.OpenZFunc(func);
    return rc != RC_OK ? rc : op(*func);
}

// As WithZFunc, then ReadKYRParas on the same function object whatever the
// write gave; the read's own result does not change the write's.
template <class Write>
int WriteAndReread(JxZController &controller, Write &&write)
{
    return WithZFunc(controller, [&controller, &write](JxZFunc &func) {
        const int rc = write(func);
        controller.ReadKYRParas(&func);
        return rc;
    });
}

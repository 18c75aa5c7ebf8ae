// The matrix commands: modelview and projection stacks, inserted and forced matrices, and the two
// adjust matrices of the extended command set.
#include "lumara/frame/matrix_math.h"
#include "lumara/dl/rsp.h"
#include "lumara/frame/fixed_matrix.h"

#include <cstring>

namespace Lumara {

namespace {

Matrix4 toMatrix(const float m[16]) {
    Matrix4 result;
    std::memcpy(result.m, m, sizeof(result.m));
    return result;
}

} // namespace

// Vectors are rows here, so multiplying the new matrix on the left makes it act before what the
// stack already holds. An absent load flag means multiply, and an absent projection flag means
// modelview.
void RSP::applyMatrix(const float m[16], uint32_t address, uint8_t params) {
    const Matrix4 matrix = toMatrix(m);
    if ((params & projectionFlag) == 0) {
        // The push copies the top first, so a multiply builds on the parent's matrix and a load
        // replaces just the copy. With the stack full no level is added and the command works on
        // the current top.
        if ((params & pushFlag) && modelViewStackSize < ModelViewDepth) {
            modelViewStack[modelViewStackSize] = modelViewStack[modelViewStackSize - 1];
            modelViewStackSize++;
        }
        const int32_t top = modelViewStackSize - 1;
        modelViewStack[top] = (params & loadFlag) ? matrix : multiplyMatrix(matrix, modelViewStack[top]);
        // Both forms of the address stay with the level. The physical one becomes the key under
        // which the workload's address map lists the transform, which lets setMatrixGroup find it
        // again.
        modelViewSegmentedAddress[top] = address;
        modelViewPhysicalAddress[top] = fromSegmentedMasked(address);
    } else {
        const int32_t top = projectionStackSize - 1;
        if (params & loadFlag) {
            projectionStack[top] = matrix;
            // The view stack and the part stack hold two factors of the loaded projection. A
            // matrix that needs no split is all projection, so its view factor is the identity.
            if (needsProjectionSplit(matrix)) {
                splitProjection(matrix, projectionViewStack[top], projectionPartStack[top]);
            } else {
                projectionPartStack[top] = matrix;
                projectionViewStack[top] = identityMatrix();
            }
        } else {
            projectionStack[top] = multiplyMatrix(matrix, projectionStack[top]);
            // An affine factor is camera movement and goes into the view. Being on the left of it,
            // the new matrix keeps view times part equal to the product on the projection stack.
            if (isAffine(matrix) && !isIdentity(matrix)) {
                projectionViewStack[top] = multiplyMatrix(matrix, projectionViewStack[top]);
            } else {
                projectionPartStack[top] = multiplyMatrix(matrix, projectionPartStack[top]);
            }
        }
        projectionSegmentedAddress[top] = address;
        projectionPhysicalAddress[top] = fromSegmentedMasked(address);
        projectionChanged = true;
        // The cached inverse belongs to the old top; appendWorldTransform computes it again when a
        // forced combined matrix needs it.
        invProjectionValid = false;
    }
    // The product is left stale until the next vertex load, so a run of matrix commands costs one
    // multiplication.
    modelViewProjChanged = true;
}

void RSP::setMatrix(uint32_t address, uint8_t params) {
    float m[16];
    if (readFixedMatrix(address, m)) applyMatrix(m, address, params);
}

void RSP::setMatrixFloat(uint32_t address, uint8_t params) {
    float m[16];
    if (readFloatMatrix(address, m)) applyMatrix(m, address, params);
}

// The base level stays whatever the count, since every user of the stack reads index size - 1.
void RSP::popMatrix(uint32_t count) {
    for (uint32_t i = 0; i < count && modelViewStackSize > 1; i++) {
        modelViewStackSize--;
        modelViewProjChanged = true;
    }
}

// The new level equals the old one, so no change flag is set. The inverse is copied too, because
// the single validity flag then goes on to describe the new top.
void RSP::pushProjectionMatrix() {
    if (projectionStackSize >= StackDepth) return;
    const int32_t top = projectionStackSize - 1;
    projectionViewStack[top + 1] = projectionViewStack[top];
    projectionPartStack[top + 1] = projectionPartStack[top];
    projectionStack[top + 1] = projectionStack[top];
    invProjectionStack[top + 1] = invProjectionStack[top];
    projectionSegmentedAddress[top + 1] = projectionSegmentedAddress[top];
    projectionPhysicalAddress[top + 1] = projectionPhysicalAddress[top];
    projectionStackSize++;
}

void RSP::popProjectionMatrix() {
    if (projectionStackSize <= 1) return;
    projectionStackSize--;
    modelViewProjChanged = true;
    projectionChanged = true;
    // One flag serves all levels, and the inverse of the level now on top may never have been
    // computed, or may be out of date.
    invProjectionValid = false;
}

void RSP::insertMatrix(uint32_t offset, uint32_t value) {
    // The command's offset is a signed byte offset from the combined matrix; -128 to -65 reach the
    // modelview and -64 to -1 the projection.
    uint32_t k = (offset + 0x80) & 0xFFFF;
    if (k >= 0xC0) return;
    Matrix4* target;
    if (k < 0x40) {
        target = &modelViewStack[modelViewStackSize - 1];
    } else if (k < 0x80) {
        target = &projectionStack[projectionStackSize - 1];
        k -= 0x40;
        projectionChanged = true;
        invProjectionValid = false;
    } else {
        target = &modelViewProj;
        k -= 0x80;
        modelViewProjForced = true;
    }
    // A fixed-point matrix is 32 bytes of integer halves followed by 32 bytes of fractions, and
    // the word replaces two neighbouring entries. Offset 0x24 gives k = 0xA4, then 0x24 in the
    // combined matrix: a fraction with j = 4, so row 0, columns 2 and 3.
    const bool fraction = k >= 32;
    const uint32_t j = fraction ? k - 32 : k;
    const uint32_t row = j >> 3;
    const uint32_t column = (j >> 1) & 3;
    const auto high = static_cast<uint16_t>(value >> 16);
    const auto low = static_cast<uint16_t>(value);
    if (fraction) {
        setMatrixFraction(target->m, row, column, high);
        setMatrixFraction(target->m, row, column + 1, low);
    } else {
        setMatrixInteger(target->m, row, column, high);
        setMatrixInteger(target->m, row, column + 1, low);
    }
}

void RSP::forceMatrix(uint32_t address) {
    float m[16];
    if (!readFixedMatrix(address, m)) return;
    modelViewProj = toMatrix(m);
    // Clearing the changed flag keeps the next vertex load from overwriting this matrix with the
    // stacks' product; the forced flag has it derive the world transform from the matrix instead.
    modelViewProjChanged = false;
    modelViewProjForced = true;
}

void RSP::computeModelViewProj() {
    modelViewProj =
        multiplyMatrix(modelViewStack[modelViewStackSize - 1], projectionStack[projectionStackSize - 1]);
    modelViewProjChanged = false;
    modelViewProjForced = false;
}

void RSP::setAdjust(uint32_t address, Matrix4& adjust, Matrix4& inverse) {
    float m[16];
    if (!readFloatMatrix(address, m)) return;
    adjust = toMatrix(m);
    inverse = inverseMatrix(adjust);
    // The reference parameter is one of the two members multiplied here, so it has to be assigned
    // before this product is taken. Directions use the leading rows without translation, and
    // addProjection uses the inverse to cancel the adjustment.
    combinedAdjust = multiplyMatrix(viewAdjust, projectionAdjust);
    std::memcpy(normalAdjust, combinedAdjust.m, sizeof(normalAdjust));
    invCombinedAdjust = inverseMatrix(combinedAdjust);
}

void RSP::setViewAdjust(uint32_t address) {
    setAdjust(address, viewAdjust, invViewAdjust);
}

void RSP::setProjectionAdjust(uint32_t address) {
    setAdjust(address, projectionAdjust, invProjectionAdjust);
}

} // namespace Lumara

// Bottom floor: includes nothing of the others.
#pragma once

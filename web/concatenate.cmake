# cmake -DOUTPUT=file -DINPUTS=a|b|c -P concatenate.cmake: OUTPUT is the
# inputs one after the other.
string(REPLACE "|" ";" INPUTS "${INPUTS}")
file(WRITE ${OUTPUT} "")
foreach(input ${INPUTS})
  file(READ ${input} text)
  file(APPEND ${OUTPUT} "${text}")
endforeach()

@echo off
rem Assembles one source with the Macro Assembler, with a listing file.
rem Use it as the compile command: ZCMASM %
if "%1"=="" goto usage
masm %1,,%1;
goto end
:usage
echo usage: ZCMASM file.asm
:end

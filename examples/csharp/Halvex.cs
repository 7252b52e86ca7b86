// Halvex from C#: P/Invoke declarations with the marshalling the C boundary
// needs, and safe wrappers. Compiled with Mono's mcs and run with mono by the
// project's tests (HalvexHost.cs uses it); drop it into a project and put
// Halvex.dll / libHalvex.so.1 beside the executable or on the loader's search
// path.
//
//   if (Halvex.Init() == 0) {
//       uint? right = Halvex.RightController();
//       double[] pose = Halvex.PoseMatrix(0);          // 12 values, row-major
//       double[] press = Halvex.TriggerPress();        // null when no press
//   }
//
// The wrappers may be called from any thread. What the library's calls share
// is process-wide and unlocked, so they take one lock of this class: Init()
// alone (InitOpenVRConnection must overlap no other call), every other wrapper
// beside the others, and PoseMatrix() one at a time around the call and the
// copy of the library's one buffer. The raw declarations in Halvex.Native take
// no lock: call them from one thread only.
using System;
using System.Runtime.InteropServices;
using System.Threading;

public static class Halvex
{
    // Resolved as Halvex.dll on Windows; on Linux map it to libHalvex.so.1:
    // with Mono a <dllmap> in the program's .exe.config (HalvexHost.exe.config),
    // with .NET NativeLibrary.SetDllImportResolver.
    private const string Library = "Halvex";

    // vr::k_unTrackedDeviceIndexInvalid: no device holds the role.
    public const uint NoDevice = 0xFFFFFFFF;

    // --- The sixteen exports, as halvex.h declares them -----------------------

    public static class Native
    {
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern int InitOpenVRConnection();

        // C's bool is one byte; the default bool marshalling would read four.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool IsOpenVRConnected();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern double GetTrackedObjectXPosition(int deviceIndex);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern double GetTrackedObjectYPosition(int deviceIndex);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern double GetTrackedObjectZPosition(int deviceIndex);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern double GetTrackedObjectQuaternionW(int deviceIndex);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern double GetTrackedObjectQuaternionX(int deviceIndex);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern double GetTrackedObjectQuaternionY(int deviceIndex);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern double GetTrackedObjectQuaternionZ(int deviceIndex);

        // The library's one buffer of 12 doubles: copy it out, never free it.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr GetTrackedObjectPose(int deviceIndex);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint GetLeftControllerIndex();
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint GetRightControllerIndex();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint GetNumberOfGenericTrackers();
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint GetGenericTrackerIndex(int n);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern uint GetCurrentHighestGenericTrackerIndex();

        // A new malloc'ed array of 3 doubles on every call: the caller frees it
        // with the C runtime's free() (below), not Marshal.FreeHGlobal/FreeCoTaskMem.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr GetControllerPositionAtTriggerPress();
    }

    // --- free() of the C runtime the library was built with -------------------
    // MSVC builds use the UCRT (ucrtbase.dll); a MinGW build of Halvex.dll uses
    // msvcrt.dll: pick the one your DLL imports (dumpbin /imports, objdump -p).

    [DllImport("ucrtbase", EntryPoint = "free", CallingConvention = CallingConvention.Cdecl)]
    private static extern void FreeUcrt(IntPtr block);

    [DllImport("msvcrt", EntryPoint = "free", CallingConvention = CallingConvention.Cdecl)]
    private static extern void FreeMsvcrt(IntPtr block);

    // "libc" alone would find the libc.so linker script, which cannot be loaded.
    [DllImport("libc.so.6", EntryPoint = "free", CallingConvention = CallingConvention.Cdecl)]
    private static extern void FreeLibc(IntPtr block);

    // True for this project's Halvex.dll, which MinGW builds against msvcrt.dll;
    // set it false for a DLL built with MSVC, which uses the UCRT.
    public static bool WindowsBuildUsesMsvcrt { get; set; } = true;

    private static void FreeFromLibrary(IntPtr block)
    {
        if (!RuntimeInformation.IsOSPlatform(OSPlatform.Windows)) FreeLibc(block);
        else if (WindowsBuildUsesMsvcrt) FreeMsvcrt(block);
        else FreeUcrt(block);
    }

    // --- Wrappers --------------------------------------------------------------

    // Shared by every call but Init, which holds it alone.
    private static readonly ReaderWriterLockSlim Calls = new ReaderWriterLockSlim();
    // Held around GetTrackedObjectPose and the copy of its buffer.
    private static readonly object PoseBuffer = new object();

    private static T Shared<T>(Func<T> call)
    {
        Calls.EnterReadLock();
        try
        {
            return call();
        }
        finally
        {
            Calls.ExitReadLock();
        }
    }

    // Waits for every other call to end, and holds them back while it runs.
    public static int Init()
    {
        Calls.EnterWriteLock();
        try
        {
            return Native.InitOpenVRConnection();
        }
        finally
        {
            Calls.ExitWriteLock();
        }
    }

    public static bool IsConnected() => Shared(Native.IsOpenVRConnected);

    public static double[] Position(int device) => Shared(() => new[] {
        Native.GetTrackedObjectXPosition(device), Native.GetTrackedObjectYPosition(device),
        Native.GetTrackedObjectZPosition(device) });

    // w, x, y, z.
    public static double[] Quaternion(int device) => Shared(() => new[] {
        Native.GetTrackedObjectQuaternionW(device), Native.GetTrackedObjectQuaternionX(device),
        Native.GetTrackedObjectQuaternionY(device), Native.GetTrackedObjectQuaternionZ(device) });

    // Row-major 3x4, element 4*r + c; copied before any other PoseMatrix call
    // of the process can rewrite the library's buffer.
    public static double[] PoseMatrix(int device) => Shared(() =>
    {
        var matrix = new double[12];
        lock (PoseBuffer)
        {
            Marshal.Copy(Native.GetTrackedObjectPose(device), matrix, 0, 12);
        }
        return matrix;
    });

    public static uint? LeftController() => Holder(Shared(Native.GetLeftControllerIndex));
    public static uint? RightController() => Holder(Shared(Native.GetRightControllerIndex));

    private static uint? Holder(uint index) => index == NoDevice ? (uint?)null : index;

    public static uint TrackerCount() => Shared(Native.GetNumberOfGenericTrackers);
    public static uint TrackerIndex(int n) => Shared(() => Native.GetGenericTrackerIndex(n));
    public static uint HighestTracker() => Shared(Native.GetCurrentHighestGenericTrackerIndex);

    // One event off the queue: x, y, z of the device if it was a trigger
    // press, else null (the library reports three zeros for that).
    public static double[] TriggerPress()
    {
        IntPtr array = Shared(Native.GetControllerPositionAtTriggerPress);
        if (array == IntPtr.Zero) throw new OutOfMemoryException("GetControllerPositionAtTriggerPress");
        var position = new double[3];
        try
        {
            Marshal.Copy(array, position, 0, 3);
        }
        finally
        {
            FreeFromLibrary(array);
        }
        return position[0] == 0.0 && position[1] == 0.0 && position[2] == 0.0 ? null : position;
    }
}
